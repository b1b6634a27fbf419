#pragma once

// The contract tests' driver of the Qt desktop on the test display (see
// scripts/lib/display.sh): the user's actions are real pointer and keyboard input through
// xdotool, answers are given the same way once the question shows, and what the screen
// shows is read from the X server and from the widgets.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "desktop/qt/QtDesktop.h"

class QWidget;

namespace desktop::qt::testing {
class WhileModal;
}

namespace desktop::contract {

class QtDriver {
public:
    QtDriver();
    ~QtDriver();
    QtDriver(const QtDriver&) = delete;
    QtDriver& operator=(const QtDriver&) = delete;

    void setUp();
    Desktop& desktop() { return *desktop_; }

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
    std::optional<ShownMenu> lastMenu() const { return lastMenu_; }
    std::optional<ShownBox> lastBox() const { return lastBox_; }
    std::optional<ShownDialog> lastDialog() const { return lastDialog_; }

    bool eventually(const std::function<bool()>& done, const std::string& what);
    void letTimePass(std::chrono::milliseconds duration);
    bool run(std::chrono::milliseconds deadline);

private:
    // The window's widget once the X server shows it; null (and a failure) when it does not.
    QWidget* shown(const std::string& window);
    void answerWhenShown(std::function<bool()> step);

    std::unique_ptr<qt::QtDesktop> desktop_;
    std::unique_ptr<qt::testing::WhileModal> answer_;
    std::optional<ShownMenu> lastMenu_;
    std::optional<ShownBox> lastBox_;
    std::optional<ShownDialog> lastDialog_;
};

}  // namespace desktop::contract
