#pragma once

// The application's taskbar button. X11 taskbars list top-level windows, so the button is
// carried by a window of its own: 1 x 1 pixel, far outside the screen and minimised, with the
// title and the icon. It is never seen, only its entry in the taskbar.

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
