#pragma once

// What a user sees of a program on the test display, found from outside through the X tools:
// its windows, the screen's pixels, and the mouse and keyboard.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel_test {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }  // the first column past it
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool operator==(const Rect&) const = default;
};

struct XWindow {
    std::string id;
    std::string name;
    Rect frame;  // on the screen
    bool viewable = false;
    bool embedded = false;  // a window other than the root holds it: a tray host's icon
    std::string types;      // _NET_WM_WINDOW_TYPE as xprop prints it
};

// Every window of the process, as far as the X server can tell them now.
std::vector<XWindow> windowsOf(pid_t pid);

// Whether the window of the process with this id is there and viewable.
bool isShown(pid_t pid, const std::string& id);

// Polls windowsOf until one fits; on the deadline, fails the test naming `what`.
std::optional<XWindow> waitForWindow(pid_t pid, const std::function<bool(const XWindow&)>& fits,
                                     const std::string& what,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Polls `done` every 50 ms; on the deadline, fails the test naming `what`.
bool waitUntil(const std::function<bool()>& done, const std::string& what,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct Pixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool yellow() const { return red >= 200 && green >= 200 && blue <= 80; }
    bool dark() const { return red + green + blue < 300; }
};

class Screenshot {
public:
    Screenshot(int width, int height, std::string rgb);

    int width() const { return width_; }
    int height() const { return height_; }
    Pixel at(int x, int y) const;
    // How many pixels of `area` (cut to the screen) satisfy `test`.
    int count(const Rect& area, bool (Pixel::*test)() const) const;

private:
    int width_;
    int height_;
    std::string rgb_;
};

// The whole screen, also saved as NAME.png in the test output folder.
Screenshot takeScreenshot(const std::string& name);

// Where the program's yellow printer shows in `area`: its rightmost column, in the middle of
// that column's yellow, so that a right-aligned menu has room on its left.
std::optional<std::pair<int, int>> yellowSpot(const Screenshot& screen, const Rect& area);
// Takes screenshots named NAME until the yellow printer shows in `area`; on the deadline,
// fails the test naming `what`.
std::optional<std::pair<int, int>> waitForYellowSpot(const std::string& name, const Rect& area,
                                                     const std::string& what);

// The rows of `area` that hold a dark pixel, as bands of rows: the lines of text in a menu.
// Bands less than 5 rows apart are one band, so that accents and dots stay with their line.
struct Band {
    int top = 0;
    int bottom = 0;  // the last row

    int middle() const { return (top + bottom) / 2; }
    bool operator==(const Band&) const = default;
};
std::vector<Band> darkBands(const Screenshot&, const Rect& area);

void moveMouse(int x, int y);
// Chooses the item of a GTK menu (a host's drawing of the program's menu) at the point.
void chooseInGtkMenu(int x, int y);
// Presses and releases the button (1 left, 2 middle, 3 right) where the pointer is.
void clickMouse(int button);
void pressKeys(const std::vector<std::string>& keys);

Rect screenRect();

}  // namespace vantrel_test
