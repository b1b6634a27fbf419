#pragma once

// What the contract tests see of a desktop beside its interface: a driver that acts as the
// user does, answers the modal questions, and reads back what the screen shows. Each back
// end has one (HeadlessDriver, QtDriver); a new back end brings its own and runs the suite.
//
// A driver has:
//   void setUp();                                  GTEST_SKIP() where the back end cannot run
//   Desktop& desktop();
// Acting as the user; what it causes reaches the host through the loop, so a test waits for
// it with eventually():
//   void click(const WindowSpec&, std::optional<std::size_t> control);
//                                                  nullopt: the client area outside every control
//   void pressCloseBox(const WindowSpec&);
//   void moveCursor(Point);
//   void onTrayIcon(TrayGesture, MouseButton);     the one icon in the tray
// Answers for the next modal question, given just before the call that asks it:
//   void answerMenu(std::optional<std::size_t> entry);   nullopt: dismissed
//   void answerBox(MessageAnswer);
//   void answerFiles(std::vector<std::string> paths);    empty: cancelled
// What the screen shows:
//   std::optional<Rect> frameOf(const std::string& window);   outer frame; nullopt unless shown
//   std::string controlText(const WindowSpec&, std::size_t control);
//   std::vector<std::string> trayTips();           the tips of the icons in the tray, sorted
//   std::optional<std::string> taskbarButton();    its title while shown
//   std::optional<ShownMenu> lastMenu();           as the last menu stood
//   std::optional<ShownBox> lastBox();
//   std::optional<ShownDialog> lastDialog();
// Time:
//   bool eventually(const std::function<bool()>&, const std::string& what);
//                                                  runs the loop until it holds, time passing;
//                                                  false and a failure after some seconds
//   void letTimePass(std::chrono::milliseconds);   runs the loop that long
//   bool run(std::chrono::milliseconds deadline);  desktop().run(); false (and a failure) when
//                                                  no quit() ended it before the deadline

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

}  // namespace desktop::contract
