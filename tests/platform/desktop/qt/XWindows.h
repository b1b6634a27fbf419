#pragma once

// What the X server itself says about a window, asked through xdotool and xprop, and the
// window manager's close request, which Xvfb without a window manager cannot send.

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace desktop::qt::testing {

// The widget of the top-level window with this object name, or null.
QWidget* topLevelNamed(const QString& objectName);

// Whether the widget is there and the X server shows its window.
bool exposed(const QWidget* widget);

// The program's icons that a tray shows through XEmbed.
std::vector<QWidget*> shownTrayIcons();

// Where the X server has the window, from xdotool getwindowgeometry.
QRect serverGeometry(QWidget& window);

std::string windowProperty(QWidget& window, const std::string& property);

bool mapped(QWidget& window);

// Sends WM_DELETE_WINDOW from a connection of its own, as a window manager's close box does.
void sendCloseRequest(QWidget& window);

// Takes the keyboard focus from every window, as a window of another program does when it
// takes it; gives it back to the window under the pointer, the rule of a display without a
// window manager, when it goes.
class FocusTakenAway {
public:
    FocusTakenAway();
    ~FocusTakenAway();
    FocusTakenAway(const FocusTakenAway&) = delete;
    FocusTakenAway& operator=(const FocusTakenAway&) = delete;
};

// An XEmbed tray that takes the tray over from the one running, as a tray that starts does,
// and notes the windows that ask it to dock them; it takes none in.
class TrayTakingOver {
public:
    TrayTakingOver();
    ~TrayTakingOver();
    TrayTakingOver(const TrayTakingOver&) = delete;
    TrayTakingOver& operator=(const TrayTakingOver&) = delete;

    // The windows that asked so far.
    const std::vector<std::uint32_t>& dockRequests();

private:
    struct X;
    std::unique_ptr<X> x_;
    std::vector<std::uint32_t> requests_;
};

}  // namespace desktop::qt::testing
