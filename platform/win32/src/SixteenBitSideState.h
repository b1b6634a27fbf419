#pragma once

#include "win32/SixteenBitSide.h"

namespace win32::detail {

// The connection that the 16-bit side made; its members are empty until then.
SixteenBitSide& sixteenBitSide();

}  // namespace win32::detail
