#pragma once

#include "win16/Types.h"

namespace tray::detail {

// The 32-bit handle of the 16-bit window in the low half of `argument`; the argument as it is
// when it has a high half already, names no window, or the 32-bit side cannot tell.
win16::DWORD WidenWindowHandle(win16::DWORD argument);

}  // namespace tray::detail
