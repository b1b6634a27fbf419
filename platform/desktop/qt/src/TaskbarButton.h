#pragma once

// The application's taskbar button. X11 taskbars list top-level windows, so the button is
// carried by a window of its own: 1 x 1 pixel, far outside the screen and minimised, with the
// title and the icon. It is never seen, only its entry in the taskbar.
//
// A Wayland compositor places every top-level window itself and a tiling one shows such a
// window as an empty tile; its task list names the windows by the application's id, which
// the desktop file gives title and icon. There the program's shown windows carry the button
// (the About window during the splash), and no window of its own is made.

#include <QPointer>
#include <QWidget>
#include <string_view>

#include "desktop/Desktop.h"

namespace desktop::qt {

class TaskbarButton {
public:
    TaskbarButton() = default;
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    void show(std::string_view title, const Image& icon);
    void hide();

private:
    QPointer<QWidget> carrier_;
};

}  // namespace desktop::qt
