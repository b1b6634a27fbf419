#pragma once

// The 16-bit side's windows, their posted messages and the capture.

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "HandlePool.h"
#include "win16/Windows.h"

namespace win16::detail {

struct Window {
    std::shared_ptr<WindowProc> proc;
    bool visible = false;
};

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct WindowState {
    std::map<HWND, Window> windows;
    std::vector<HWND> creationOrder;
    std::deque<Posted> queue;
    HWND capture = 0;
    HandlePool handles{1, 0xFFFE};
};

WindowState& windowState();

}  // namespace win16::detail
