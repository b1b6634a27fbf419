/*
 * Creates windows and carries messages to their procedures, either at once through SendMessage or
 * later through a queue that DispatchPendingMessages empties. A procedure may create, destroy or
 * message windows while it runs, so the code looks handles up again after a call and keeps copies
 * of what it still needs. Windows, queue and capture share one state.
 */
#include "win16/Windows.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "WindowState.h"
#include "desktop/Desktop.h"
#include "desktop/Quote.h"
#include "win16/GlobalMemory.h"

namespace win16 {

namespace detail {

WindowState& windowState() {
    static WindowState windows;
    return windows;
}

}  // namespace detail

namespace {

using detail::Posted;
using detail::Window;
using detail::windowState;

// The pointer holds until that window is erased, so it must not be used after a call into a window
// procedure.
Window* find(HWND window) {
    auto found = windowState().windows.find(window);
    return found == windowState().windows.end() ? nullptr : &found->second;
}

void wake() {
    if (desktop::installed()) {
        desktop::current().requestWake();
    }
}

// WM_WININICHANGE carries a far pointer to a section name in lParam, which is read and quoted.
// Other messages show only their number, such as "broadcast 0x0400".
std::string broadcastLine(UINT message, LPARAM lParam) {
    if (message == WM_WININICHANGE) {
        const std::string section = ReadFarString(static_cast<FarPtr>(lParam));
        return "broadcast WM_WININICHANGE " + desktop::quote(section);
    }
    char number[8];
    std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(message));
    return std::string("broadcast ") + number;
}

}  // namespace

HWND CreateWindow(WindowProc proc) {
    detail::connectWin32();
    auto& s = windowState();
    const HWND window =
        s.handles.take([&s](std::uint16_t h) { return s.windows.contains(h); }, "window handles");
    s.windows[window] = Window{std::make_shared<WindowProc>(std::move(proc)), false};
    s.creationOrder.push_back(window);
    return window;
}

BOOL DestroyWindow(HWND window) {
    if (find(window) == nullptr) {
        return FALSE;
    }
    // Sent while the window still exists, so its procedure can still use the handle.
    SendMessage(window, WM_DESTROY, 0, 0);
    auto& s = windowState();
    // The window procedure may have destroyed the window itself.
    if (s.windows.erase(window) == 0) {
        return TRUE;
    }
    std::erase(s.creationOrder, window);
    // A destroyed window must not remain the answer of GetCapture.
    if (s.capture == window) {
        s.capture = 0;
    }
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return find(window) != nullptr ? TRUE : FALSE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        if (desktop::installed()) {
            desktop::current().record(broadcastLine(message, lParam));
        }
        // A copy, because a receiver may create or destroy windows during the loop. One destroyed
        // meanwhile is skipped by the lookup below; one created meanwhile does not get this
        // message.
        const std::vector<HWND> receivers = windowState().creationOrder;
        for (HWND receiver : receivers) {
            SendMessage(receiver, message, wParam, lParam);
        }
        return 0;
    }
    Window* target = find(window);
    if (target == nullptr) {
        return 0;
    }
    // Held here, the procedure outlives a DestroyWindow that it calls on its own window.
    const std::shared_ptr<WindowProc> proc = target->proc;
    return (*proc)(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& s = windowState();
    if (window == HWND_BROADCAST) {
        // A broadcast becomes one entry for each window that exists now, so windows created before
        // the dispatch do not receive it.
        for (HWND receiver : s.creationOrder) {
            s.queue.push_back({receiver, message, wParam, lParam});
        }
    } else if (find(window) != nullptr) {
        s.queue.push_back({window, message, wParam, lParam});
    } else {
        return FALSE;
    }
    wake();
    return TRUE;
}

std::size_t DispatchPendingMessages() {
    auto& s = windowState();
    // Only messages queued at the start are due. A procedure that posts to itself on each message
    // would otherwise keep this loop running forever.
    std::size_t due = s.queue.size();
    std::size_t delivered = 0;
    // A procedure may dispatch messages itself and empty the queue early, hence the second test.
    while (due > 0 && !s.queue.empty()) {
        const Posted next = s.queue.front();
        s.queue.pop_front();
        --due;
        // A message whose window is gone is dropped and not counted as delivered.
        if (find(next.window) != nullptr) {
            SendMessage(next.window, next.message, next.wParam, next.lParam);
            ++delivered;
        }
    }
    return delivered;
}

std::size_t PendingMessageCount() {
    return windowState().queue.size();
}

BOOL ShowWindow(HWND window, int command) {
    Window* target = find(window);
    if (target == nullptr) {
        return FALSE;
    }
    const bool before = target->visible;
    const bool after = command != SW_HIDE;
    if (before != after) {
        // Sent only on a change and before the flag moves, so IsWindowVisible still gives the old
        // state inside the procedure. The window is then looked up again, as the procedure may
        // have destroyed it.
        SendMessage(window, WM_SHOWWINDOW, after ? 1 : 0, 0);
        if (Window* still = find(window)) {
            still->visible = after;
        }
    }
    return before ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    Window* target = find(window);
    return target != nullptr && target->visible ? TRUE : FALSE;
}

// An unknown handle, 0 included, leaves the capture as it is; ReleaseCapture clears it.
HWND SetCapture(HWND window) {
    auto& s = windowState();
    const HWND before = s.capture;
    if (find(window) != nullptr) {
        s.capture = window;
    }
    return before;
}

BOOL ReleaseCapture() {
    windowState().capture = 0;
    return TRUE;
}

HWND GetCapture() {
    return windowState().capture;
}

}  // namespace win16
