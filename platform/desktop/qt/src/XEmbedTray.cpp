#include "XEmbedTray.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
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

// The icon is a small window of our own, not Qt's QSystemTrayIcon. Which protocol a
// QSystemTrayIcon speaks is the platform theme's choice: the generic and GNOME themes ask once
// per process, when the first one is made, whether a StatusNotifier host is registered, and
// keep the answer; KDE's always speaks StatusNotifier. So one made while a host was coming
// up would be a StatusNotifierItem of Qt's own beside ours, and every one after it too: never
// in the XEmbed tray.
class XEmbedIcon final : public PlacedTrayIcon, private QWidget {
public:
    XEmbedIcon(const XEmbedTray::Dock& dock, const TrayLook& look, TrayMouse mouse)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
          connection_(dock.connection),
          xembed_(dock.xembed),
          mouse_(std::move(mouse)),
          translucent_(dock.translucent) {
        setObjectName(QStringLiteral("vantrelTrayIcon"));
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_QuitOnClose, false);
        setAttribute(Qt::WA_TranslucentBackground, translucent_);
        setMouseTracking(true);
        // The tray sizes its icons from their size hints.
        setMinimumSize(kStartSize, kStartSize);
        resize(kStartSize, kStartSize);
        show(look);
        const auto window = static_cast<xcb_window_t>(winId());
        if (!translucent_) {
            // Without an alpha channel the icon's clear pixels show the tray's own background:
            // the window takes its parent's, which trayBackground() reads back.
            const std::uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
            xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXMAP, &parentRelative);
        }
        // The tray maps the window once it has taken it in; mapped before, it would stand
        // on the root window meanwhile, and a tray may size it before its hints count.
        requestDock(dock, window);
    }

    ~XEmbedIcon() override = default;
    XEmbedIcon(const XEmbedIcon&) = delete;
    XEmbedIcon& operator=(const XEmbedIcon&) = delete;

    void show(const TrayLook& look) override {
        look_ = look;
        setToolTip(look.tip);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (translucent_) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            if (background_.isNull()) {
                background_ = trayBackground();
            }
            painter.drawPixmap(0, 0, background_);
        }
        look_.picture.paint(&painter, rect());
    }

    // The tray places and sizes the icon; what lies behind it may change with either.
    void moveEvent(QMoveEvent* event) override {
        background_ = {};
        QWidget::moveEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        background_ = {};
        QWidget::resizeEvent(event);
    }

    bool nativeEvent(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t" && embeddedNotice(message)) {
            QWidget::show();
        }
        return false;
    }

    void mousePressEvent(QMouseEvent* event) override { report(*event, TrayAction::Press); }
    void mouseReleaseEvent(QMouseEvent* event) override { report(*event, TrayAction::Release); }
    // Qt 6 gives a widget the second press of a double-click as the double-click alone, as
    // the program wants it: press, release, double-click, release.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        report(*event, TrayAction::DoubleClick);
    }
    void mouseMoveEvent(QMouseEvent*) override { mouse_(MouseButton::Left, TrayAction::Move); }
    // Coming onto the icon is a move too: Qt reports no motion where the pointer comes back to
    // the place where Qt last saw it, as when it left the icon onto another program's window.
    void enterEvent(QEnterEvent*) override { mouse_(MouseButton::Left, TrayAction::Move); }

private:
    static constexpr int kStartSize = 22;
    static constexpr std::uint32_t kRequestDock = 0;
    static constexpr std::uint32_t kEmbeddedNotify = 0;

    // XEMBED_EMBEDDED_NOTIFY: the tray has taken the window in.
    bool embeddedNotice(const void* message) const {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        return client->type == xembed_ && client->format == 32 &&
               client->data.data32[1] == kEmbeddedNotify;
    }

    void requestDock(const XEmbedTray::Dock& dock, xcb_window_t window) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = dock.tray;
        request.type = dock.opcode;
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = kRequestDock;
        request.data.data32[2] = window;
        xcb_send_event(connection_, 0, dock.tray, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(connection_);
    }

    // Cleared, the window shows its parent's background; read back, it is what the icon's
    // clear pixels let through.
    QPixmap trayBackground() {
        const auto window = static_cast<xcb_window_t>(winId());
        xcb_clear_area(connection_, 0, window, 0, 0, static_cast<std::uint16_t>(width()),
                       static_cast<std::uint16_t>(height()));
        QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        return shown->grabWindow(winId(), 0, 0, width(), height());
    }

    void report(const QMouseEvent& event, TrayAction action) {
        if (const auto button = buttonOf(event.button())) {
            mouse_(*button, action);
        }
    }

    xcb_connection_t* connection_;
    xcb_atom_t xembed_;
    TrayMouse mouse_;
    bool translucent_;
    TrayLook look_;
    QPixmap background_;
};

}  // namespace

struct XEmbedTray::X {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t opcode = XCB_ATOM_NONE;
    xcb_atom_t visual = XCB_ATOM_NONE;
    xcb_atom_t xembed = XCB_ATOM_NONE;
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
    x_->screen = screens.data;
    x_->selection = internAtom(x_->connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    x_->manager = internAtom(x_->connection, "MANAGER");
    x_->opcode = internAtom(x_->connection, "_NET_SYSTEM_TRAY_OPCODE");
    x_->visual = internAtom(x_->connection, "_NET_SYSTEM_TRAY_VISUAL");
    x_->xembed = internAtom(x_->connection, "_XEMBED");

    // A tray that starts announces itself to the root window's structure listeners.
    const auto attributes = xcb_get_window_attributes_reply(
        x_->connection, xcb_get_window_attributes(x_->connection, x_->screen->root), nullptr);
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(x_->connection, x_->screen->root, XCB_CW_EVENT_MASK, &mask);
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
    return std::make_unique<XEmbedIcon>(
        Dock{x_->connection, tray_, x_->opcode, x_->xembed, translucent()}, look, std::move(mouse));
}

bool XEmbedTray::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->window == x_->screen->root && client->type == x_->manager &&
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

// A tray that draws its icons with an alpha channel names a visual of 32 bits.
bool XEmbedTray::translucent() const {
    const auto reply = xcb_get_property_reply(
        x_->connection,
        xcb_get_property(x_->connection, 0, tray_, x_->visual, XCB_ATOM_VISUALID, 0, 1), nullptr);
    xcb_visualid_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        visual = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    if (visual == 0) {
        return false;
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(x_->screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visual) {
                return depths.data->depth == 32;
            }
        }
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
