#pragma once

// What the 32-bit side needs of the 16-bit one, which it cannot include: the 16-bit side
// connects these when it starts.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "desktop/Desktop.h"
#include "win32/Types.h"

namespace win32 {

struct SixteenBitSide {
    // The bytes [flat, flat + bytes) of 16-bit memory, or nullptr when they are no memory.
    std::function<std::uint8_t*(DWORD flat, std::size_t bytes)> resolveFlat;
    // The 16-bit window that has the mouse capture, 0 for none.
    std::function<std::uint16_t()> captureWindow;
    // Posts a message to a 16-bit window; false when it is no window.
    std::function<bool(std::uint16_t window, std::uint16_t message, std::uint16_t wParam,
                       std::int32_t lParam)>
        postMessage;
    // The picture of a 16-bit icon handle, named after its resource; empty for no icon.
    std::function<desktop::Image(std::uint16_t icon)> iconPicture;
    // The pointer moved over one of the program's tray icons, so a click on it may come soon.
    std::function<void()> pointerOverTrayIcon;
};

void ConnectSixteenBitSide(SixteenBitSide);

// The bytes at a flat address; throws win32::Error when they are no memory.
std::uint8_t* ResolveFlat(DWORD flat, std::size_t bytes);

}  // namespace win32
