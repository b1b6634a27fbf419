#pragma once

// The desktop's popup menu. Every popup is shown in one menu, and so in one native window,
// made at the first: a new window for each click would cost more than all the rest of the
// popup. A popup asked for while that menu is open (from a tray click handled inside its
// loop) gets a menu of its own.

#include <QMenu>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

class PopupMenu {
public:
    PopupMenu() = default;
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Modal: runs Qt's own loop, in which posted calls and timers go on. `shown` is called
    // once the window system shows the menu.
    std::optional<std::size_t> run(Point at, MenuAlignment alignment,
                                   const std::vector<MenuEntry>& entries,
                                   const std::function<void()>& shown);

private:
    // A parent that is destroyed takes the menu with it; then the next popup makes another.
    QPointer<QMenu> kept_;
    bool open_ = false;
};

}  // namespace desktop::qt
