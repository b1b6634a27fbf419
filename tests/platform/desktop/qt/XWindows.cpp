#include "XWindows.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <map>
#include <sstream>

#include "Commands.h"

namespace desktop::qt::testing {
namespace {

std::string windowId(QWidget& window) {
    return std::to_string(window.winId());
}

// Sets the keyboard focus from a connection of its own, and waits until the server has done it.
void setInputFocus(xcb_window_t focus) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0) << "no connection to the X server";
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, focus, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

}  // namespace

QWidget* topLevelNamed(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName) {
            return widget;
        }
    }
    return nullptr;
}

bool exposed(const QWidget* widget) {
    return widget && widget->windowHandle() && widget->windowHandle()->isExposed();
}

std::vector<QWidget*> shownTrayIcons() {
    std::vector<QWidget*> icons;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("vantrelTrayIcon") && exposed(widget)) {
            icons.push_back(widget);
        }
    }
    return icons;
}

QRect serverGeometry(QWidget& window) {
    const std::string shell =
        runOrFail({"xdotool", "getwindowgeometry", "--shell", windowId(window)});
    std::map<std::string, int> values;
    std::istringstream lines(shell);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

std::string windowProperty(QWidget& window, const std::string& property) {
    return runOrFail({"xprop", "-id", windowId(window), property});
}

bool mapped(QWidget& window) {
    const std::string info = runOrFail({"xwininfo", "-id", windowId(window)});
    return info.find("Map State: IsViewable") != std::string::npos;
}

void sendCloseRequest(QWidget& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "no connection to the X server";
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip, so that the server has sent the event on before the connection goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

FocusTakenAway::FocusTakenAway() {
    setInputFocus(XCB_NONE);
}

FocusTakenAway::~FocusTakenAway() {
    setInputFocus(XCB_INPUT_FOCUS_POINTER_ROOT);
}

}  // namespace desktop::qt::testing
