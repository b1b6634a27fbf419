#include "PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "Conversions.h"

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

// A menu closes when an item is chosen, on Escape and on a click elsewhere; Qt destroys a
// closed window's native window, so this one only hides, and keeps it for the next popup.
//
// Qt also closes every popup when the application turns inactive. On X11 it turns inactive
// 100 ms after its focus went, unless a window of it takes the focus meanwhile; so when a
// menu opens right after the last one closed, on a busy machine the late turn can come after
// the new menu is shown, and close it at once. The menu keeps the keyboard and the pointer
// through that turn, so on X11 it refuses the close when it was shown while the application
// was active. A menu shown while the application was inactive already, as after a click in a
// tray, closes as asked. The menu's own closes, asked from inside its events (a choice,
// Escape, a click elsewhere), always count.
class KeptMenu final : public QMenu {
public:
    explicit KeptMenu(QWidget* parent) : QMenu(parent) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Close) {
            return QMenu::event(event);
        }
        const QScopedValueRollback<int> own(ownEvents_, ownEvents_ + 1);
        return QMenu::event(event);
    }

    void showEvent(QShowEvent* event) override {
        shownActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        QMenu::showEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (ownEvents_ > 0 || !lateDeactivation()) {
            hide();
        }
    }

private:
    bool lateDeactivation() const {
        return shownActive_ && QGuiApplication::platformName() == QLatin1String("xcb") &&
               QGuiApplication::applicationState() != Qt::ApplicationActive;
    }

    bool shownActive_ = false;
    int ownEvents_ = 0;  // how deep the menu is in events of its own
};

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

// Makes the menu's items those of `entries`, one for one, changing the items it has.
void fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    const QList<QAction*> had = menu.actions();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        const auto at = static_cast<qsizetype>(i);
        QAction* action = at < had.size() ? had[at] : nullptr;
        if (action == nullptr) {
            action = new QAction(&menu);
            menu.addAction(action);
        }
        action->setSeparator(entry.separator);
        action->setText(entry.separator ? QString() : literalMnemonicText(entry.caption));
        // Only a checked item carries a check mark; the others show nothing in its place.
        action->setCheckable(entry.checked && !entry.separator);
        action->setChecked(entry.checked && !entry.separator);
    }
    for (qsizetype i = static_cast<qsizetype>(entries.size()); i < had.size(); ++i) {
        menu.removeAction(had[i]);
        delete had[i];
    }
}

// Qt pushes a menu that does not fit below its point up until it fits, over the point; this
// one opens above the point instead, so that the pointer, a tray icon and its panel stay in
// sight, and moves sideways only as far as it must to stay on the pointer's screen. The area
// that panels reserve counts as not fitting. A menu that fits below is left where Qt puts it.
QPoint placeFor(const QMenu& menu, Point at, MenuAlignment alignment) {
    const QSize size = menu.sizeHint();
    QPoint place(at.x, at.y);
    if (alignment == MenuAlignment::Right) {
        place.rx() -= size.width();
    }
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect free = screen ? screen->availableGeometry() : QRect();
    if (free.isEmpty() || place.y() + size.height() <= free.bottom() + 1) {
        return place;
    }
    place.ry() -= size.height();
    place.setX(
        std::clamp(place.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width())));
    return place;
}

std::optional<std::size_t> popUp(QMenu& menu, Point at, MenuAlignment alignment,
                                 const std::vector<MenuEntry>& entries,
                                 const std::function<void()>& shown) {
    fill(menu, entries);
    const QPoint place = placeFor(menu, at, alignment);
    ShownWatch watch(shown);
    menu.winId();
    const QPointer<QWindow> window = menu.windowHandle();
    window->installEventFilter(&watch);
    const QPointer<QMenu> stillThere = &menu;
    const QAction* chosen = menu.exec(place);
    if (window) {
        window->removeEventFilter(&watch);
    }
    const qsizetype index = chosen && stillThere ? menu.actions().indexOf(chosen) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

}  // namespace

PopupMenu::~PopupMenu() {
    delete kept_.data();
}

std::optional<std::size_t> PopupMenu::run(Point at, MenuAlignment alignment,
                                          const std::vector<MenuEntry>& entries,
                                          const std::function<void()>& shown) {
    QWidget* holder = surfaceToHoldMenu();
    if (open_) {
        QMenu nested(holder);
        return popUp(nested, at, alignment, entries, shown);
    }
    if (!kept_) {
        kept_ = new KeptMenu(holder);
        kept_->setObjectName(QStringLiteral("vantrelPopupMenu"));
    } else if (kept_->parentWidget() != holder) {
        kept_->setParent(holder, kept_->windowFlags());
    }
    const QScopedValueRollback<bool> open(open_, true);
    return popUp(*kept_, at, alignment, entries, shown);
}

}  // namespace desktop::qt
