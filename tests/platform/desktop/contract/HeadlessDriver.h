#pragma once

// The contract tests' driver of the headless desktop: each user action is a line of its
// script, run at once; each answer a line that the next modal question takes; what the
// screen shows comes from the desktop's views and its transcript.

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Driver.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace desktop::contract {

class HeadlessDriver {
public:
    HeadlessDriver();

    void setUp() {}
    Desktop& desktop() { return desktop_; }

    void click(const WindowSpec& window, std::optional<std::size_t> control);
    void pressCloseBox(const WindowSpec& window);
    void moveCursor(Point to);
    void onTrayIcon(TrayGesture gesture, MouseButton button);

    void answerMenu(std::optional<std::size_t> entry);
    void answerBox(MessageAnswer answer);
    void answerFiles(const std::vector<std::string>& paths);

    std::optional<Rect> frameOf(const std::string& window) const;
    std::string controlText(const WindowSpec& window, std::size_t control) const;
    std::vector<std::string> trayTips() const;
    std::optional<std::string> taskbarButton() const;
    std::optional<ShownMenu> lastMenu() const;
    std::optional<ShownBox> lastBox() const;
    std::optional<ShownDialog> lastDialog() const;

    bool eventually(const std::function<bool()>& done, const std::string& what);
    void letTimePass(std::chrono::milliseconds duration);
    bool run(std::chrono::milliseconds deadline);

private:
    void queue(const std::string& line);
    void perform(const std::string& line);
    // The last transcript line that starts with `prefix`, without it.
    std::optional<std::string> lastLine(const std::string& prefix) const;

    std::stringstream script_;
    std::ostringstream transcript_;
    headless::HeadlessDesktop desktop_;
};

}  // namespace desktop::contract
