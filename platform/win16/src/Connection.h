#pragma once

// How the 32-bit side reaches this one: flat addresses of the 16-bit memory, and the
// connection that hands the 32-bit side what it needs of this one.

#include <cstddef>

#include "win16/Types.h"

namespace win16::detail {

// The bytes behind a flat address of the 32-bit side, or nullptr.
BYTE* resolveFlat(DWORD flat, std::size_t bytes);
// The flat address of a far pointer; throws win16::Error for a selector of no data segment.
DWORD flatAddressOf(FarPtr);
// Connects the 32-bit side to this one, once.
void connectWin32();

}  // namespace win16::detail
