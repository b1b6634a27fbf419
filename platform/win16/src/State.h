#pragma once

// Each part of the 16-bit side keeps its state to itself; these put it back to the start.

#include <cstddef>

#include "win16/Types.h"

namespace win16::detail {

void resetWindows();
void resetMemory();
void resetGlobalBlocks();
void resetModules();
void resetResources();
void resetKernel();

// The bytes behind a flat address of the 32-bit side, or nullptr.
BYTE* resolveFlat(DWORD flat, std::size_t bytes);
// The flat address of a far pointer; throws win16::Error for a selector of no data segment.
DWORD flatAddressOf(FarPtr);
// Connects the 32-bit side to this one, once.
void connectWin32();

}  // namespace win16::detail
