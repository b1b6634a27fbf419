#pragma once

// Top-level windows and their messages. Everything runs on the program's one thread:
// SendMessage calls the window procedure at once, PostMessage queues and asks the desktop
// to wake the pump, which then calls DispatchPendingMessages.

#include <cstddef>
#include <functional>

#include "win16/Types.h"

namespace win16 {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A top-level window, hidden at creation. Handles are small numbers that are not given out
// again soon after their window is destroyed.
HWND CreateWindow(WindowProc proc);
// Sends WM_DESTROY, then forgets the window and its capture; FALSE for no window.
BOOL DestroyWindow(HWND);
BOOL IsWindow(HWND);

// To HWND_BROADCAST: to every top-level window in the order of creation, answering 0; the
// broadcast is also recorded on the desktop. 0 for no window.
LRESULT SendMessage(HWND, UINT message, WPARAM, LPARAM);
// FALSE for no window. To HWND_BROADCAST: one message for every top-level window there is now.
BOOL PostMessage(HWND, UINT message, WPARAM, LPARAM);
// Delivers the messages queued before the call, in order, and returns how many it delivered.
// Messages for windows destroyed meanwhile are dropped; messages posted while it runs wait for
// the next call (their wake-up has been asked for).
std::size_t DispatchPendingMessages();
std::size_t PendingMessageCount();

// Returns the previous visibility; sends WM_SHOWWINDOW (wParam TRUE or FALSE) only when the
// visibility changes. SW_HIDE hides, every other command shows.
BOOL ShowWindow(HWND, int command);
BOOL IsWindowVisible(HWND);

// Returns the window that had the capture before (0 for none). A handle that is no window
// leaves the capture as it is.
HWND SetCapture(HWND);
BOOL ReleaseCapture();
HWND GetCapture();

}  // namespace win16
