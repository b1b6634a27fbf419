#pragma once

// The X display as the desktop benchmark sees it: what happens to the top-level windows
// (reported by the server as it happens), what a window is and where, and a pointer and a
// keyboard driven through the XTEST extension, so that a click reaches the program exactly
// as a user's does.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

struct WindowChange {
    enum class Kind { Reparented, Mapped, Unmapped };
    Kind kind = Kind::Mapped;
    xcb_window_t window = XCB_NONE;
    xcb_window_t parent = XCB_NONE;  // the new parent, for Kind::Reparented
    bool overrideRedirect = false;
    Clock::time_point at;  // when the benchmark read the server's report
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XWatch {
public:
    // Connects to DISPLAY and watches the root window's children; throws std::runtime_error
    // without a display or without XTEST.
    XWatch();
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    xcb_window_t root() const { return root_; }

    // The next change of a top-level window, or std::nullopt at the deadline.
    std::optional<WindowChange> next(Clock::time_point deadline);
    // Drops what has been reported so far.
    void drain();

    std::optional<pid_t> processOf(xcb_window_t window);
    bool isTooltip(xcb_window_t window);
    std::optional<ScreenRect> placeOf(xcb_window_t window);

    void movePointer(int x, int y);
    void clickLeft();
    void pressEscape();

private:
    xcb_atom_t atom(const char* name);
    void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE;
    xcb_atom_t typeAtom_ = XCB_NONE;
    xcb_atom_t tooltipAtom_ = XCB_NONE;
    std::uint8_t escape_ = 0;
};

}  // namespace bench
