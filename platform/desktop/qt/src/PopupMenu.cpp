#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWindow>
#include <map>

#include "Conversions.h"
#include "Modal.h"

namespace desktop::qt {
namespace {

// A Wayland client cannot place a window of its own: the compositor places a menu near the
// pointer only when it is a popup of a surface the program shows, and elsewhere as it
// places any new window.
QWidget* surfaceToHoldMenu() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->isMinimized() && widget->windowHandle() &&
            widget->windowHandle()->isExposed() && !(widget->windowType() == Qt::Popup)) {
            return widget;
        }
    }
    return nullptr;
}

// Reports the menu once the window system shows it.
class ShownWatch final : public QObject {
public:
    explicit ShownWatch(std::function<void()> shown) : shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && shown_ &&
            static_cast<QWindow*>(watched)->isExposed()) {
            auto shown = std::move(shown_);
            shown_ = nullptr;
            shown();
        }
        return false;
    }

private:
    std::function<void()> shown_;
};

}  // namespace

std::optional<std::size_t> runPopupMenu(Point at, MenuAlignment alignment,
                                        const std::vector<MenuEntry>& entries,
                                        const std::function<void()>& shown) {
    QMenu menu(surfaceToHoldMenu());
    menu.setObjectName(QStringLiteral("vantrelPopupMenu"));
    std::map<const QAction*, std::size_t> indexOf;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(literalMnemonicText(entry.caption));
        // Only a checked item carries a check mark; the others show nothing in its place.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        indexOf[action] = i;
    }
    QPoint place(at.x, at.y);
    if (alignment == MenuAlignment::Right) {
        place.rx() -= menu.sizeHint().width();
    }
    ShownWatch watch(shown);
    menu.winId();
    menu.windowHandle()->installEventFilter(&watch);
    const QAction* chosen = menu.exec(place);
    const auto found = indexOf.find(chosen);
    if (found == indexOf.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace desktop::qt
