/*
 * Runs the command-line X tools and turns their text and pixel output into windows, screenshots
 * and positions that tests can check. Window queries go from xdotool's ids through xwininfo and
 * xprop, while screen queries go through a PNG that ImageMagick converts to raw RGB bytes. Waiting
 * rests on one polling loop, which repeats a whole query until it succeeds or the deadline passes.
 * Nothing is cached between calls, so each result describes a single moment. No command names a
 * display, so the tools use the one in DISPLAY, which must be set before the first call.
 */
#include "XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "Commands.h"

namespace vantrel_test {
namespace {

using desktop::qt::testing::runCommand;
using desktop::qt::testing::runOrFail;

// A value that is unset or empty falls back to the folder compiled in. The folder is created on
// each call, so callers can write to it at once.
std::string outputFolder() {
    const char* folder = std::getenv("VANTREL_TEST_OUTPUT");
    std::string path = folder && *folder ? folder : VANTREL_E2E_OUTPUT_DIR;
    std::filesystem::create_directories(path);
    return path;
}

// xwininfo's "  Name: value" lines.
std::map<std::string, std::string> fields(const std::string& report) {
    std::map<std::string, std::string> values;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first colon followed by a blank: "  Width: 30" gives the key "Width" and
        // the value "30". Lines without one are skipped, and a name that occurs twice keeps its
        // last value.
        const auto colon = line.find(": ");
        if (colon == std::string::npos) {
            continue;
        }
        const auto start = line.find_first_not_of(' ');
        values[line.substr(start, colon - start)] =
            line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return values;
}

// A missing field counts as 0, and atoi stops at the first character that is not part of the
// number.
int number(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? 0 : std::atoi(found->second.c_str());
}

// The text before the first blank of a field, such as the window id in "0x50d (the root window)".
std::string firstWord(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? "" : found->second.substr(0, found->second.find(' '));
}

// A window that goes while it is being asked about is left out.
std::optional<XWindow> describe(const std::string& id) {
    const auto stats = runCommand({"xwininfo", "-id", id});
    const auto family = runCommand({"xwininfo", "-children", "-id", id});
    const auto types = runCommand({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"});
    if (stats.exitStatus != 0 || family.exitStatus != 0 || types.exitStatus != 0) {
        return std::nullopt;
    }
    const auto values = fields(stats.output);
    const auto relatives = fields(family.output);
    XWindow window;
    window.id = id;
    const std::string& heading = stats.output;
    // The title runs from the first quote to the next quote that ends a line, so quotes inside a
    // title stay in it. A window without a title has no quotes in its heading and keeps an empty
    // name.
    const auto open = heading.find('"');
    const auto close = open == std::string::npos ? open : heading.find("\"\n", open + 1);
    if (close != std::string::npos) {
        window.name = heading.substr(open + 1, close - open - 1);
    }
    window.frame = {number(values, "Absolute upper-left X"),
                    number(values, "Absolute upper-left Y"), number(values, "Width"),
                    number(values, "Height")};
    window.viewable = values.count("Map State") && values.at("Map State") == "IsViewable";
    // Only the ids are compared, since xwininfo may print a window's name after its id. A window
    // directly under the root has equal ids and is not embedded.
    window.embedded =
        firstWord(relatives, "Parent window id") != firstWord(relatives, "Root window id");
    window.types = types.output;
    return window;
}

}  // namespace

std::vector<XWindow> windowsOf(pid_t pid) {
    // xdotool exits with 1 when it finds nothing, which is no fault here.
    const auto found = runCommand({"xdotool", "search", "--pid", std::to_string(pid)});
    std::vector<XWindow> windows;
    std::istringstream ids(found.output);
    std::string id;
    while (ids >> id) {
        if (auto window = describe(id)) {
            windows.push_back(*window);
        }
    }
    return windows;
}

// Ids are compared as text, so the id must be one that windowsOf returned: xdotool prints decimal
// ids, whereas xwininfo prints hexadecimal ones.
bool isShown(pid_t pid, const std::string& id) {
    for (const XWindow& window : windowsOf(pid)) {
        if (window.id == id) {
            return window.viewable;
        }
    }
    return false;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// a slow check that succeeds past the deadline still counts. The failure recorded is not fatal; a
// caller that cannot go on must assert the result.
bool waitUntil(const std::function<bool()>& done, const std::string& what,
               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "gave up waiting after " << timeout.count() << " ms: " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::optional<XWindow> waitForWindow(pid_t pid, const std::function<bool(const XWindow&)>& fits,
                                     const std::string& what, std::chrono::milliseconds timeout) {
    std::optional<XWindow> match;
    waitUntil(
        [&] {
            for (const XWindow& window : windowsOf(pid)) {
                if (fits(window)) {
                    match = window;
                    return true;
                }
            }
            return false;
        },
        what, timeout);
    return match;
}

Screenshot::Screenshot(int width, int height, std::string rgb)
    : width_(width), height_(height), rgb_(std::move(rgb)) {
    // Three bytes make a pixel, so 2x2 needs 12. On a mismatch the size becomes 0x0, which leaves
    // the clipped loops below nothing to read.
    if (rgb_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3) {
        ADD_FAILURE() << "a screenshot of " << width_ << "x" << height_ << " came with "
                      << rgb_.size() << " bytes";
        width_ = 0;
        height_ = 0;
    }
}

// Rows follow one another from the top: on a screen 10 wide, (1, 2) starts at byte (2 * 10 + 1) *
// 3 = 63. The point is not checked, so callers must keep it inside the screen.
Pixel Screenshot::at(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {static_cast<std::uint8_t>(rgb_[at]), static_cast<std::uint8_t>(rgb_[at + 1]),
            static_cast<std::uint8_t>(rgb_[at + 2])};
}

int Screenshot::count(const Rect& area, bool (Pixel::*test)() const) const {
    int found = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height_); ++y) {
        for (int x = std::max(area.x, 0); x < std::min(area.right(), width_); ++x) {
            found += (at(x, y).*test)() ? 1 : 0;
        }
    }
    return found;
}

// A repeated name overwrites its PNG, so after polling the file shows the last attempt.
Screenshot takeScreenshot(const std::string& name) {
    const std::string path = outputFolder() + "/" + name + ".png";
    runOrFail({"import", "-window", "root", path});
    std::istringstream size(runOrFail({"identify", "-format", "%w %h", path}));
    int width = 0;
    int height = 0;
    size >> width >> height;
    // Depth 8 gives one byte per channel, the layout that Screenshot expects.
    const auto pixels =
        runCommand({"convert", path, "-depth", "8", "rgb:-"}, std::chrono::seconds(10));
    EXPECT_EQ(pixels.exitStatus, 0) << "convert could not read " << path;
    return {width, height, pixels.output};
}

// Columns are searched from the right and the first with any yellow wins. Its row is midway
// between its topmost and lowest yellow pixels, whatever lies between: rows 4 and 10 give 7.
std::optional<std::pair<int, int>> yellowSpot(const Screenshot& screen, const Rect& area) {
    for (int x = std::min(area.right(), screen.width()) - 1; x >= std::max(area.x, 0); --x) {
        int top = -1;
        int bottom = -1;
        for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, screen.height());
             ++y) {
            if (screen.at(x, y).yellow()) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0) {
            return std::pair{x, (top + bottom) / 2};
        }
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> waitForYellowSpot(const std::string& name, const Rect& area,
                                                     const std::string& what) {
    std::optional<std::pair<int, int>> spot;
    waitUntil(
        [&] {
            spot = yellowSpot(takeScreenshot(name), area);
            return spot.has_value();
        },
        what);
    return spot;
}

std::vector<Band> darkBands(const Screenshot& screen, const Rect& area) {
    std::vector<Band> bands;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, screen.height()); ++y) {
        if (screen.count({area.x, y, area.width, 1}, &Pixel::dark) == 0) {
            continue;
        }
        // The distance is measured from the last dark row: after a band ending at row 12, row 16
        // extends it (16 - 12 = 4) and row 17 starts a new one.
        if (!bands.empty() && y - bands.back().bottom < 5) {
            bands.back().bottom = y;
        } else {
            bands.push_back({y, y});
        }
    }
    return bands;
}

void moveMouse(int x, int y) {
    runOrFail({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void chooseInGtkMenu(int x, int y) {
    // The click carries no position, so the pointer has to be on the item first.
    moveMouse(x, y);
    // A GTK menu takes a button's release in its first half second for the end of the click
    // that opened it, and ignores it: the case itself, not a wait for something to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    clickMouse(1);
}

void clickMouse(int button) {
    runOrFail({"xdotool", "click", std::to_string(button)});
}

// The keys are pressed one after another in the order given, 30 ms apart, and go to the window
// that has the focus.
void pressKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> command{"xdotool", "key", "--delay", "30"};
    command.insert(command.end(), keys.begin(), keys.end());
    runOrFail(command);
}

// xdotool prints the width and height separated by a blank; x and y keep their default of 0.
Rect screenRect() {
    std::istringstream size(runOrFail({"xdotool", "getdisplaygeometry"}));
    Rect screen;
    size >> screen.width >> screen.height;
    return screen;
}

}  // namespace vantrel_test
