#pragma once

// The one place where the library's exceptions from an event are caught: every entry from the
// desktop or the message pump into the program goes through GuardEvent.

#include <vector>

#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "win16/Types.h"

namespace vcl::detail {

template <class Handler>
void GuardEvent(Handler&& handler) {
    try {
        handler();
    } catch (const Exception& error) {
        Application.ShowException(error);
    }
}

// The top-level windows the library made, in the order of creation; they are the ones asked
// whether the session may end.
void RegisterWindow(win16::HWND window);
void UnregisterWindow(win16::HWND window);
std::vector<win16::HWND> RegisteredWindows();

}  // namespace vcl::detail
