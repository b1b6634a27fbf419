#include "XEmbedTray.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdlib>
#include <optional>

namespace desktop::qt {
namespace {

std::optional<MouseButton> buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

QRect globalGeometry(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// Qt's own XEmbed icon: QSystemTrayIcon shows it in a small top-level widget
// ("QSystemTrayIconSys") that receives the real mouse events, with no public link back to
// the icon but its place on the screen.
class XEmbedIcon final : public PlacedTrayIcon, private QObject {
public:
    XEmbedIcon(const TrayLook& look, TrayMouse mouse)
        : icon_(std::make_unique<QSystemTrayIcon>()), mouse_(std::move(mouse)) {
        show(look);
        qApp->installEventFilter(this);
        icon_->show();
    }

    ~XEmbedIcon() override { qApp->removeEventFilter(this); }
    XEmbedIcon(const XEmbedIcon&) = delete;
    XEmbedIcon& operator=(const XEmbedIcon&) = delete;

    void show(const TrayLook& look) override {
        icon_->setIcon(look.picture);
        icon_->setToolTip(look.tip);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
            return false;
        }
        if (!watched->isWidgetType() ||
            watched->objectName() != QLatin1String("QSystemTrayIconSys") ||
            globalGeometry(*static_cast<QWidget*>(watched)) != icon_->geometry()) {
            return false;
        }
        if (type == QEvent::MouseMove) {
            mouse_(MouseButton::Left, TrayAction::Move);
            return false;
        }
        const auto button = buttonOf(static_cast<QMouseEvent*>(event)->button());
        if (button) {
            mouse_(*button, type == QEvent::MouseButtonPress     ? TrayAction::Press
                            : type == QEvent::MouseButtonRelease ? TrayAction::Release
                                                                 : TrayAction::DoubleClick);
        }
        return false;
    }

    std::unique_ptr<QSystemTrayIcon> icon_;
    TrayMouse mouse_;
};

}  // namespace

struct XEmbedTray::X {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t opcode = XCB_ATOM_NONE;
    std::string display;
};

XEmbedTray::XEmbedTray() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return;
    }
    x_ = std::make_unique<X>();
    x_->connection = x11->connection();
    x_->display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    int screenNumber = 0;
    int displayNumber = 0;
    char* host = nullptr;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber) == 0) {
        screenNumber = 0;
    }
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x_->connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) {
        xcb_screen_next(&screens);
    }
    x_->root = screens.data->root;
    x_->selection = internAtom(x_->connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    x_->manager = internAtom(x_->connection, "MANAGER");
    x_->opcode = internAtom(x_->connection, "_NET_SYSTEM_TRAY_OPCODE");

    // A tray that starts announces itself to the root window's structure listeners.
    const auto attributes = xcb_get_window_attributes_reply(
        x_->connection, xcb_get_window_attributes(x_->connection, x_->root), nullptr);
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(x_->connection, x_->root, XCB_CW_EVENT_MASK, &mask);
    qApp->installNativeEventFilter(this);
    findTray();
}

XEmbedTray::~XEmbedTray() {
    if (x_ && qApp) {
        qApp->removeNativeEventFilter(this);
    }
}

bool XEmbedTray::available() const {
    return tray_ != XCB_NONE;
}

std::string XEmbedTray::absence() const {
    if (!x_) {
        return "no X display for an XEmbed tray";
    }
    return "no XEmbed tray on display " + x_->display;
}

std::unique_ptr<PlacedTrayIcon> XEmbedTray::place(const TrayLook& look, TrayMouse mouse) {
    if (!available()) {
        return nullptr;
    }
    return std::make_unique<XEmbedIcon>(look, std::move(mouse));
}

bool XEmbedTray::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->window == x_->root && client->type == x_->manager &&
                client->data.data32[1] == x_->selection) {
                findTray();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (tray_ != XCB_NONE && destroyed->window == tray_) {
                findTray();
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void XEmbedTray::findTray() {
    xcb_window_t owner = XCB_NONE;
    // The owner may end between the question and the watch on its window; then ask again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto reply = xcb_get_selection_owner_reply(
            x_->connection, xcb_get_selection_owner(x_->connection, x_->selection), nullptr);
        owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        if (owner == XCB_NONE) {
            break;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            x_->connection,
            xcb_change_window_attributes_checked(x_->connection, owner, XCB_CW_EVENT_MASK, &mask));
        const bool watched = error == nullptr;
        std::free(error);
        if (watched) {
            break;
        }
        owner = XCB_NONE;
    }
    if (owner == tray_) {
        return;
    }
    tray_ = owner;
    trayChanged();
}

}  // namespace desktop::qt
