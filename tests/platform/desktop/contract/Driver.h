#pragma once

// What the contract tests see of a desktop beside its interface: a driver that acts as the
// user does, answers the modal questions, and reads back what the screen shows. Each back
// end has one (HeadlessDriver, QtDriver); a new back end brings its own and runs the suite.
// What a driver offers is the concept Driver below, which the suite requires of each.
//
#include <chrono>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::contract {

enum class TrayGesture { Press, Release, DoubleClick, Move };

struct ShownMenu {
    std::vector<MenuEntry> entries;  // captions as the user reads them
    int top = 0;
    // The edges the back end can tell: the one at the point at least.
    std::optional<int> left;
    std::optional<int> right;  // the first column past the menu
};

struct ShownBox {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

struct ShownDialog {
    std::string title;
    std::string folder;
};

template <typename D>
concept Driver = requires(D driver, const WindowSpec& window, std::optional<std::size_t> index,
                          std::size_t control, Point point, TrayGesture gesture, MouseButton button,
                          MessageAnswer answer, std::vector<std::string> paths,
                          const std::string& name, const std::function<bool()>& condition,
                          std::chrono::milliseconds duration) {
    // GTEST_SKIP() where the back end cannot run.
    { driver.setUp() } -> std::same_as<void>;
    { driver.desktop() } -> std::same_as<Desktop&>;

    // Acting as the user. What it causes reaches the host through the loop, so a test waits
    // for it with eventually(). A click on no control (nullopt) is one on the client area
    // outside every control; the tray gestures are on the one icon in the tray.
    driver.click(window, index);
    driver.pressCloseBox(window);
    driver.moveCursor(point);
    driver.onTrayIcon(gesture, button);

    // Answers for the next modal question, given just before the call that asks it: nullopt
    // dismisses a menu, no paths cancel the file dialog.
    driver.answerMenu(index);
    driver.answerBox(answer);
    driver.answerFiles(paths);

    // What the screen shows: a window's outer frame (nullopt unless shown), the tips of the
    // icons in the tray (sorted), the taskbar button's title while shown, and the last menu,
    // box and dialog as they stood.
    { driver.frameOf(name) } -> std::same_as<std::optional<Rect>>;
    { driver.controlText(window, control) } -> std::same_as<std::string>;
    { driver.trayTips() } -> std::same_as<std::vector<std::string>>;
    { driver.taskbarButton() } -> std::same_as<std::optional<std::string>>;
    { driver.lastMenu() } -> std::same_as<std::optional<ShownMenu>>;
    { driver.lastBox() } -> std::same_as<std::optional<ShownBox>>;
    { driver.lastDialog() } -> std::same_as<std::optional<ShownDialog>>;

    // Time: eventually() runs the loop until the condition holds, time passing, and fails
    // after some seconds; letTimePass() runs it that long; run() is desktop().run(), false
    // (and a failure) when no quit() ended it before the deadline.
    { driver.eventually(condition, name) } -> std::same_as<bool>;
    driver.letTimePass(duration);
    { driver.run(duration) } -> std::same_as<bool>;
};

}  // namespace desktop::contract
