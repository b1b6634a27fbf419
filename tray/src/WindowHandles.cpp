/*
 * Finds the 32-bit handle of a 16-bit window by lending it the mouse capture and asking the 32-bit
 * GetCapture who holds it. Invoke32Frame uses this for arguments declared as windows, after it has
 * found a binding, so the thunks are in place by then.
 */
#include "WindowHandles.h"

#include <array>

#include "BridgeState.h"
#include "Thunks.h"
#include "win16/Windows.h"

namespace tray::detail {

namespace {

using win16::DWORD;
using win16::HWND;

DWORD FindCaptureRoutine() {
    BridgeState& state = bridge();
    if (state.captureRoutine == 0) {
        state.captureRoutine = FindSystemRoutine("user32", "GetCapture");
    }
    return state.captureRoutine;
}

// Lends the capture to a window and gives it back to whichever window had it, also when the
// 32-bit side throws in between.
class CaptureLoan {
public:
    explicit CaptureLoan(HWND window) : previous_(win16::SetCapture(window)) {}
    ~CaptureLoan() {
        if (previous_ != 0) {
            win16::SetCapture(previous_);
        } else {
            // With no earlier holder the capture is released, or it would stay with the borrowing
            // window.
            win16::ReleaseCapture();
        }
    }
    CaptureLoan(const CaptureLoan&) = delete;
    CaptureLoan& operator=(const CaptureLoan&) = delete;

private:
    HWND previous_;
};

}  // namespace

DWORD WidenWindowHandle(DWORD argument) {
    if (win16::HIWORD(argument) != 0) {
        return argument;
    }
    const HWND window = win16::LOWORD(argument);
    if (window == 0 || win16::IsWindow(window) == win16::FALSE) {
        return argument;
    }
    const DWORD captureRoutine = FindCaptureRoutine();
    if (captureRoutine == 0) {
        return argument;
    }
    DWORD widened = 0;
    {
        // The inner block ends the loan before the function returns. The list holds the routine,
        // an empty pointer mask and a count of zero, as GetCapture takes no arguments.
        const CaptureLoan loan(window);
        const std::array<DWORD, 3> list{captureRoutine, 0, 0};
        widened = CallProc32W(list);
    }
    return widened == 0 ? argument : widened;
}

}  // namespace tray::detail
