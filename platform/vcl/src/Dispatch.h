#pragma once

// The one place where errors from an event are caught: every entry from the desktop or the
// message pump into the program goes through GuardEvent. Not only the library's own
// exceptions: an error of the platform beneath (no window handles left, no memory) must end
// the event in the error box too, not the process. Each event shares one printer listing, so
// that the reads of one click ask the system for its printers once.

#include <exception>
#include <vector>

#include "desktop/Desktop.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "win16/SharedPrinterListing.h"
#include "win16/Types.h"

namespace vcl::detail {

template <class Handler>
void GuardEvent(Handler&& handler) {
    const win16::SharedPrinterListing listing;
    try {
        handler();
    } catch (const desktop::Failure&) {
        throw;
    } catch (const std::exception& error) {
        Application.ShowException(error);
    }
}

// The top-level windows the library made, in the order of creation; they are the ones asked
// whether the session may end.
void RegisterWindow(win16::HWND window);
void UnregisterWindow(win16::HWND window);
std::vector<win16::HWND> RegisteredWindows();

}  // namespace vcl::detail
