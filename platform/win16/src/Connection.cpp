/*
 * Fills a table of callbacks with this side's memory, window, icon and printer services and hands
 * it to the 32-bit side; later calls return at once.
 */
#include "Connection.h"
#include "printing/SystemPrinters.h"
#include "win16/Resources.h"
#include "win16/Windows.h"
#include "win32/SixteenBitSide.h"

namespace win16::detail {

namespace {

bool& connected() {
    static bool done = false;
    return done;
}

}  // namespace

void connectWin32() {
    if (connected()) {
        return;
    }
    win32::SixteenBitSide side;
    side.resolveFlat = resolveFlat;
    side.captureWindow = [] { return GetCapture(); };
    side.postMessage = [](std::uint16_t window, std::uint16_t message, std::uint16_t wParam,
                          std::int32_t lParam) {
        return PostMessage(window, message, wParam, lParam) != FALSE;
    };
    side.iconPicture = [](std::uint16_t icon) { return IconPicture(icon); };
    side.pointerOverTrayIcon = [] {
        if (printing::SystemProfile* printers = printing::systemPrinters()) {
            printers->anticipateEvent();
        }
    };
    win32::ConnectSixteenBitSide(std::move(side));
    // Set only after the hand-over, so that an exception on the way leaves the flag false and the
    // next call tries again.
    connected() = true;
}

}  // namespace win16::detail
