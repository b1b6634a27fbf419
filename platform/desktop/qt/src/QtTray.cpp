#include "QtTray.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <optional>

#include "Conversions.h"

namespace desktop::qt {
namespace {

constexpr const char* kEmbeddedIconName = "QSystemTrayIconSys";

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

QRect globalGeometry(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

}  // namespace

QtTrayIcon::QtTrayIcon(TrayMouseRouter& router, const Image& picture, std::string_view tip,
                       TrayEvents events)
    : router_(&router), id_(0), icon_(new QSystemTrayIcon()) {
    icon_->setIcon(toQIcon(picture));
    icon_->setToolTip(toQString(tip));
    id_ = router.add(icon_, std::move(events));
    icon_->show();
}

QtTrayIcon::~QtTrayIcon() {
    if (router_) {
        router_->remove(id_);
    }
    delete icon_.data();
}

QSystemTrayIcon* QtTrayIcon::qtIcon() const {
    return icon_;
}

void QtTrayIcon::update(const Image& picture, std::string_view tip) {
    if (!icon_) {
        return;
    }
    icon_->setIcon(toQIcon(picture));
    icon_->setToolTip(toQString(tip));
}

TrayMouseRouter::TrayMouseRouter() {
    qApp->installEventFilter(this);
}

std::uint64_t TrayMouseRouter::add(QSystemTrayIcon* icon, TrayEvents events) {
    const std::uint64_t id = nextId_++;
    icons_[id] = {icon, std::move(events)};
    QObject::connect(
        icon, &QSystemTrayIcon::activated, this,
        [this, id](QSystemTrayIcon::ActivationReason reason) { activated(id, reason); });
    return id;
}

void TrayMouseRouter::remove(std::uint64_t id) {
    icons_.erase(id);
}

bool TrayMouseRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
        return false;
    }
    if (!watched->isWidgetType() || watched->objectName() != QLatin1String(kEmbeddedIconName)) {
        return false;
    }
    const std::uint64_t id = iconShownBy(*static_cast<QWidget*>(watched));
    if (id == 0) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove) {
        enqueue({id, MouseButton::Left, TrayAction::Move});
        return false;
    }
    const std::optional<MouseButton> button = buttonOf(mouse->button());
    if (!button) {
        return false;
    }
    switch (type) {
        case QEvent::MouseButtonPress:
            enqueue({id, *button, TrayAction::Press});
            break;
        case QEvent::MouseButtonRelease:
            enqueue({id, *button, TrayAction::Release});
            break;
        default:
            // Qt delivers the second press of a double-click and then the double-click at
            // once; the old desktop reported the double-click in place of that press.
            if (!pending_.empty() && pending_.back().icon == id &&
                pending_.back().button == *button && pending_.back().action == TrayAction::Press) {
                pending_.back().action = TrayAction::DoubleClick;
            } else {
                enqueue({id, *button, TrayAction::DoubleClick});
            }
            break;
    }
    return false;
}

void TrayMouseRouter::activated(std::uint64_t id, QSystemTrayIcon::ActivationReason reason) {
    const auto found = icons_.find(id);
    if (found == icons_.end() || !found->second.icon ||
        shownByEmbeddedWidget(*found->second.icon)) {
        return;
    }
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            enqueue({id, MouseButton::Left, TrayAction::Press});
            enqueue({id, MouseButton::Left, TrayAction::Release});
            break;
        case QSystemTrayIcon::Context:
            enqueue({id, MouseButton::Right, TrayAction::Press});
            enqueue({id, MouseButton::Right, TrayAction::Release});
            break;
        case QSystemTrayIcon::MiddleClick:
            enqueue({id, MouseButton::Middle, TrayAction::Press});
            enqueue({id, MouseButton::Middle, TrayAction::Release});
            break;
        case QSystemTrayIcon::DoubleClick:
            enqueue({id, MouseButton::Left, TrayAction::DoubleClick});
            enqueue({id, MouseButton::Left, TrayAction::Release});
            break;
        case QSystemTrayIcon::Unknown:
            break;
    }
}

// Qt gives no public link from an embedded widget to its QSystemTrayIcon, but the icon's
// geometry is that widget's place on the screen.
std::uint64_t TrayMouseRouter::iconShownBy(const QWidget& widget) const {
    const QRect place = globalGeometry(widget);
    for (const auto& [id, registered] : icons_) {
        if (registered.icon && registered.icon->geometry() == place) {
            return id;
        }
    }
    return 0;
}

bool TrayMouseRouter::shownByEmbeddedWidget(const QSystemTrayIcon& icon) const {
    const QRect place = icon.geometry();
    if (place.isEmpty()) {
        return false;
    }
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(kEmbeddedIconName) &&
            globalGeometry(*widget) == place) {
            return true;
        }
    }
    return false;
}

void TrayMouseRouter::enqueue(Pending pending) {
    pending_.push_back(pending);
    if (!deliveryPosted_) {
        deliveryPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

// The host's handlers run from the event loop, in order; one of them may open a modal loop,
// inside which later events are delivered by a fresh call.
void TrayMouseRouter::deliverPending() {
    deliveryPosted_ = false;
    while (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.pop_front();
        const auto found = icons_.find(next.icon);
        if (found == icons_.end() || !found->second.events.mouse) {
            continue;
        }
        const auto mouse = found->second.events.mouse;
        mouse(next.button, next.action);
    }
}

}  // namespace desktop::qt
