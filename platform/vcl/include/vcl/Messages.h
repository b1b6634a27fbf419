#pragma once

// Hidden windows that hand every message to a method.

#include <cstdint>
#include <functional>

#include "win16/Types.h"

namespace vcl {

// The message record: Msg (16 bits), WParam (16 bits), LParam (32 bits), Result (32 bits).
struct TMessage {
    std::uint16_t Msg = 0;
    std::uint16_t WParam = 0;
    std::int32_t LParam = 0;
    std::int32_t Result = 0;
};

using TWndMethod = std::function<void(TMessage& Message)>;

// A hidden top-level window. Every message that reaches it goes to `method` with Result
// preset to 0, and the Result the method leaves is the window's answer; there is no default
// processing. The method may destroy the window (and whatever owns it) from inside a message.
// An exception of the library that escapes the method is shown in the standard error box.
win16::HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(win16::HWND window);

}  // namespace vcl
