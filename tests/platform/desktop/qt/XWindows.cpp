/*
 * Watches and disturbs the windows of a Qt program from outside Qt. Questions go through the
 * command-line X tools, whose text output is searched or parsed, with winId() linking a widget to
 * the X window asked about. Focus changes and close requests each use a short-lived XCB connection
 * that ends with a round trip, because a request is merely queued until then. TrayTakingOver
 * instead keeps its connection for life, since the server drops a selection when its owner's
 * connection closes.
 */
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

// winId() makes Qt create the native window if the widget has none yet, so asking can have that
// effect.
std::string windowId(QWidget& window) {
    return std::to_string(window.winId());
}

// Sets the keyboard focus from a connection of its own, and waits until the server has done it.
void setInputFocus(xcb_window_t focus) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0) << "no connection to the X server";
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, focus, XCB_CURRENT_TIME);
    // The server handles one connection's requests in order, so this reply proves that the focus
    // request before it was handled. XCB allocates replies with malloc, hence the free.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    // The 0 means "not only if it exists": a name the server does not know yet becomes a new atom.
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
    // windowHandle() is null until the native window exists, so both pointers are tested before
    // isExposed().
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
            // For "WIDTH=640" the equals sign is at 5: the key is "WIDTH" and atoi reads "640"
            // from offset 6.
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
    }
    // A name that was not printed gives 0 here, as operator[] adds a missing key with that value.
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

std::string windowProperty(QWidget& window, const std::string& property) {
    return runOrFail({"xprop", "-id", windowId(window), property});
}

bool mapped(QWidget& window) {
    const std::string info = runOrFail({"xwininfo", "-id", windowId(window)});
    // IsViewable needs the window and all its ancestors mapped; a mapped window inside an unmapped
    // one counts as not mapped.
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
    // With an empty event mask the server delivers the event to the client that created the
    // window, so Qt receives it although another connection sent it.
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

struct TrayTakingOver::X {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t opcode = XCB_ATOM_NONE;
};

TrayTakingOver::TrayTakingOver() : x_(std::make_unique<X>()) {
    x_->connection = xcb_connect(nullptr, nullptr);
    EXPECT_EQ(xcb_connection_has_error(x_->connection), 0) << "no connection to the X server";
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_->connection)).data;
    // The window is input-only and never mapped. It exists to own the selection and to be the
    // address for dock requests.
    x_->window = xcb_generate_id(x_->connection);
    xcb_create_window(x_->connection, XCB_COPY_FROM_PARENT, x_->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    x_->opcode = atom(x_->connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t selection = atom(x_->connection, "_NET_SYSTEM_TRAY_S0");
    // The server tells the previous owner that it lost the selection, which is how a running tray
    // learns of the takeover.
    xcb_set_selection_owner(x_->connection, x_->window, selection, XCB_CURRENT_TIME);

    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(x_->connection, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = x_->window;
    // Clients waiting for a tray select StructureNotify on the root window, so this announcement
    // reaches them there.
    xcb_send_event(x_->connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(x_->connection);
}

TrayTakingOver::~TrayTakingOver() {
    xcb_disconnect(x_->connection);
}

const std::vector<std::uint32_t>& TrayTakingOver::dockRequests() {
    // Polling returns null as soon as nothing more has arrived, so a caller expecting a request
    // has to ask again until it shows up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->connection)) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The top bit marks events sent by another client: a sent ClientMessage arrives as 161,
        // and 161 & 0x7f is 33, its plain type. In the tray protocol the second word 0 is the dock
        // request and the third is the window to dock.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == x_->opcode &&
            message->data.data32[1] == 0) {
            requests_.push_back(message->data.data32[2]);
        }
        std::free(event);
    }
    // The list grows over the object's life, and a window that asks twice is in it twice.
    return requests_;
}

}  // namespace desktop::qt::testing
