/*
 * Builds a top-level window with its controls from a WindowSpec and carries clicks and close
 * requests back to the program. The program holds a QtWindow, which reaches its FormWidget through
 * a guarded pointer: either side may go first, and calls made after the widget has gone do nothing
 * or return an empty value. A control's place in the spec is its index everywhere, in click
 * reports as in setControlText() and controlBounds(). Mouse and close events are turned into
 * queued calls, so the program's handlers run after Qt has finished with the event.
 */
#include "QtWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "ControlWidgets.h"
#include "Conversions.h"

namespace desktop::qt {
namespace {

// Handlers run from the event loop, never inside Qt's delivery of the mouse event: a handler
// may run a modal loop or destroy the very window that was clicked.
template <typename Handler>
void postToLoop(QObject* context, Handler handler) {
    // Qt drops a queued call whose context object is destroyed first, so the context has to be an
    // object that lives no longer than what the handler uses.
    QMetaObject::invokeMethod(context, std::move(handler), Qt::QueuedConnection);
}

// A press and a release of the left button inside the same widget make a click, as on the
// old desktop; `consume` keeps the events from reaching the widget's parent.
class ClickWatcher final : public QObject {
public:
    // Each watcher is a child of the widget it watches, which therefore deletes it.
    ClickWatcher(QObject* parent, std::function<void()> clicked, bool consume)
        : QObject(parent), clicked_(std::move(clicked)), consume_(consume) {}

protected:
    // Buttons other than the left never make a click, but with `consume` set their presses and
    // releases are swallowed too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // For a quick second press Qt sends a double-click event in place of a press. Counting
            // it as a press makes a double click come out as two clicks: press, release,
            // double-click, release.
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    pressed_ = true;
                }
                return consume_;
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                auto* widget = static_cast<QWidget*>(watched);
                if (mouse->button() == Qt::LeftButton && pressed_) {
                    pressed_ = false;
                    // The widget that got the press also gets the release, wherever the pointer is
                    // by then. On a widget 40 wide and 20 high, a release at (50, 5) is outside
                    // and makes no click.
                    if (widget->rect().contains(mouse->position().toPoint())) {
                        // The watcher is the context, so a click still waiting in the queue
                        // vanishes together with its widget.
                        postToLoop(this, clicked_);
                    }
                }
                return consume_;
            }
            default:
                return false;
        }
    }

private:
    std::function<void()> clicked_;
    bool consume_;
    bool pressed_ = false;
};

}  // namespace

// The widget behind a QtWindow. It has no parent to delete it: that is done by the QtWindow or by
// the desktop's shutdown, whichever comes first.
class FormWidget final : public QWidget {
public:
    FormWidget(const WindowSpec& spec, WindowEvents events)
        : QWidget(nullptr, windowFlagsFor(spec.frame)),
          events_(std::move(events)),
          frame_(spec.frame),
          outerSize_(spec.size.width, spec.size.height) {
        setObjectName(toQString(spec.name));
        setWindowTitle(toQString(spec.text));
        setFont(desktopFont(spec.font, spec.fontHeight));
        setAttribute(Qt::WA_QuitOnClose, false);
        // Until the window is shown its frame is unknown, so the whole outer size goes to the
        // client area for now; fitOuterSize() corrects that for dialogs.
        resize(outerSize_);
        if (spec.placement == WindowPlacement::ScreenCentre) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            // On a 1920 by 1080 screen that starts at (0, 0), a 400 by 300 window goes to (760,
            // 390). The screen's own left and top are added because the primary screen need not
            // start at the origin.
            move(screen.left() + (screen.width() - outerSize_.width()) / 2,
                 screen.top() + (screen.height() - outerSize_.height()) / 2);
        } else {
            move(spec.position.x, spec.position.y);
        }
        buildControls(spec.controls);
        // Panels, images and labels consume their own clicks, so those do not arrive here a second
        // time as clicks on the window.
        installEventFilter(new ClickWatcher(
            this, [this] { call(events_.clickedOnWindow); }, /*consume=*/false));
    }

    // Throws std::out_of_range for an index the spec did not have. An auto-sized label is measured
    // again for its new text.
    void setControlText(std::size_t index, std::string_view text) {
        const Control& shown = controlAt(index);
        const QString caption = toQString(text);
        QWidget* control = shown.widget;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(caption);
            if (shown.autoSize) {
                fitLabel(*label, shown.designed);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(caption);
            // setText() leaves the cursor at the end, which would scroll a long text to its tail;
            // at position 0 its beginning is shown.
            edit->setCursorPosition(0);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            button->setText(literalMnemonicText(text));
        } else if (auto* panel = dynamic_cast<PanelWidget*>(control)) {
            panel->setCaption(caption);
        }
    }

    // The geometry as it is now, relative to the window's client area. For an auto-sized label
    // that is the fitted size, not the designed one.
    Rect controlBounds(std::size_t index) const {
        const QRect r = controlAt(index).widget->geometry();
        return {r.x(), r.y(), r.width(), r.height()};
    }

    // A hidden window gives up its native window and the pixels drawn for it; showing it
    // again makes them anew.
    void hideAndRelease() {
        hide();
        // destroy() is a protected member of QWidget, which is why this step is done here and not
        // in QtWindow.
        destroy();
    }

    // Forgets the host's handlers: the host has let go of the window.
    void detach() { events_ = {}; }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The host decides what a close does; the window stays as it is until told.
        event->ignore();
        postToLoop(this, [this] { call(events_.closeRequested); });
    }

    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // The frame's size may become known only after the show event, so the fit is checked again
        // whenever the window moves.
        fitOuterSize();
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        fitOuterSize();
    }

private:
    // `designed` keeps the bounds from the spec, so that each fit of a label starts from them and
    // not from the result of the previous text. The widget belongs to the form as its child.
    struct Control {
        QWidget* widget;
        QRect designed;
        bool autoSize;
    };

    // A control that the design does not have is the caller's fault.
    const Control& controlAt(std::size_t index) const {
        if (index >= controls_.size()) {
            throw std::out_of_range("window " + objectName().toStdString() + " has no control " +
                                    std::to_string(index));
        }
        return controls_[index];
    }

    // Static, because the constructor calls it to initialise the QWidget base, before any member
    // exists.
    static Qt::WindowFlags windowFlagsFor(WindowFrame frame) {
        // Every window but the application's own stays off the taskbar.
        Qt::WindowFlags flags = Qt::Tool;
        if (frame == WindowFrame::Borderless) {
            flags |= Qt::FramelessWindowHint;
        } else {
            // CustomizeWindowHint switches off the default decorations; the hints after it bring
            // back the title, the system menu and the close button, but not minimise or maximise.
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint;
        }
        return flags;
    }

    // A dialog's size counts its frame, which the window system adds outside the client
    // area and reports only once the window is shown.
    void fitOuterSize() {
        if (frame_ != WindowFrame::Dialog || !isVisible()) {
            return;
        }
        // With an outer size of 400 by 300 and a frame that adds 2 to the width and 30 to the
        // height, the client area becomes 398 by 270. It never goes below 1 by 1, even if the
        // frame is larger than the outer size.
        const QSize margins = frameGeometry().size() - size();
        const QSize client = (outerSize_ - margins).expandedTo(QSize(1, 1));
        // Once the size fits, later calls change nothing, so repeated move and show events cause
        // no further resizing.
        if (client != size()) {
            resize(client);
        }
    }

    void buildControls(const std::vector<ControlSpec>& specs) {
        std::vector<std::pair<int, QWidget*>> focusable;
        for (std::size_t i = 0; i < specs.size(); ++i) {
            const ControlSpec& spec = specs[i];
            QWidget* widget = makeControl(spec, i);
            const QRect designed(spec.bounds.left, spec.bounds.top, spec.bounds.width,
                                 spec.bounds.height);
            widget->setGeometry(designed);
            const bool autoSize = spec.autoSize && spec.kind == ControlKind::Label;
            if (autoSize) {
                fitLabel(*static_cast<QLabel*>(widget), designed);
            }
            // A negative tab order takes the control out of focus altogether, by mouse as well as
            // by keyboard.
            if (spec.tabOrder >= 0) {
                widget->setFocusPolicy(Qt::StrongFocus);
                focusable.emplace_back(spec.tabOrder, widget);
            } else {
                widget->setFocusPolicy(Qt::NoFocus);
            }
            // Exactly one entry for each spec, in the same order; the indices given to the click
            // handlers depend on this.
            controls_.push_back({widget, designed, autoSize});
        }
        // Controls with equal tab orders stay in the order of the spec. Tab orders 2, 0, -1, 0
        // give the sequence control 1, control 3, control 0.
        std::stable_sort(focusable.begin(), focusable.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Qt expects the chain to be linked pair by pair from the front. With fewer than two
        // focusable controls there is nothing to link.
        for (std::size_t i = 1; i < focusable.size(); ++i) {
            QWidget::setTabOrder(focusable[i - 1].second, focusable[i].second);
        }
    }

    QWidget* makeControl(const ControlSpec& spec, std::size_t index) {
        const auto clicked = [this, index] {
            // Copied before the call, because the handler may destroy the window, and detach()
            // then clears events_ while the handler is still running.
            const auto handler = events_.clicked;
            if (handler) {
                handler(index);
            }
        };
        switch (spec.kind) {
            case ControlKind::Panel: {
                // A single border is at least 1 wide, even if the spec says 0; without one the
                // width is 0, whatever borderWidth holds.
                const int border =
                    spec.border == Border::Single ? std::max(1, spec.borderWidth) : 0;
                auto* panel = new PanelWidget(this, spec.background, border);
                panel->setCaption(toQString(spec.text));
                panel->installEventFilter(new ClickWatcher(panel, clicked, true));
                return panel;
            }
            case ControlKind::Image: {
                auto* picture = new PictureWidget(this, toQImage(spec.picture));
                picture->installEventFilter(new ClickWatcher(picture, clicked, true));
                return picture;
            }
            case ControlKind::Label: {
                auto* label = new QLabel(this);
                // Keeps Qt from taking text that looks like markup for rich text.
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setText(toQString(spec.text));
                colour(*label, spec.background);
                label->installEventFilter(new ClickWatcher(label, clicked, true));
                return label;
            }
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(this);
                edit->setText(toQString(spec.text));
                // Not consumed: the field itself needs the mouse events to take the focus and
                // place its cursor.
                edit->installEventFilter(new ClickWatcher(edit, clicked, false));
                return edit;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(literalMnemonicText(spec.text), this);
                button->setAutoDefault(false);
                button->setDefault(false);
                // Qt's own signal is used here instead of a ClickWatcher, so a button pressed from
                // the keyboard is reported as well.
                QObject::connect(button, &QPushButton::clicked, button,
                                 [button, clicked] { postToLoop(button, clicked); });
                return button;
            }
        }
        // A kind not handled above still gets an empty widget, which keeps the indices of the
        // controls after it in step with the spec.
        return new QWidget(this);
    }

    static void colour(QWidget& widget, std::uint32_t background) {
        // The top byte is the alpha value, and 0 there leaves the widget's background alone:
        // 0x00FFFFFF changes nothing, while 0xFF0000FF fills it with solid blue.
        if ((background >> 24) == 0) {
            return;
        }
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(background));
        widget.setPalette(palette);
        // A child widget does not paint its palette's Window colour unless this is set.
        widget.setAutoFillBackground(true);
    }

    // An auto-sized label is as wide as its text; an empty one keeps its designed width.
    static void fitLabel(QLabel& label, const QRect& designed) {
        const QString text = label.text();
        const int width =
            text.isEmpty() ? designed.width() : label.fontMetrics().horizontalAdvance(text);
        // Never lower than a line of the font. A label designed as 100 by 13, with a text 140 wide
        // and a font 16 high, becomes 140 by 16; its top left corner stays put.
        const int height = std::max(designed.height(), label.fontMetrics().height());
        label.setGeometry(designed.x(), designed.y(), width, height);
    }

    // A copy is called: the handler may destroy the window, and with it the original.
    static void call(const std::function<void()>& handler) {
        const auto copy = handler;
        if (copy) {
            copy();
        }
    }

    WindowEvents events_;
    WindowFrame frame_;
    QSize outerSize_;
    std::vector<Control> controls_;
};

QtWindow::QtWindow(const WindowSpec& spec, WindowEvents events, std::function<void()> hidden)
    : form_(new FormWidget(spec, std::move(events))), hidden_(std::move(hidden)) {}

QtWindow::~QtWindow() {
    if (form_) {
        // Comes first, so that calls still queued find no handlers and the program hears nothing
        // more from this window.
        form_->detach();
        form_->hide();
        // The window may be destroyed from one of its own handlers, with the form's code still on
        // the call stack, so the deletion waits for the event loop.
        form_->deleteLater();
    }
}

void QtWindow::show() {
    if (form_) {
        form_->show();
    }
}

void QtWindow::hide() {
    // Hiding a window that is not visible does nothing and makes no call to hidden_. The form is
    // hidden first because the desktop's callback checks which windows are still visible.
    if (form_ && form_->isVisible()) {
        form_->hideAndRelease();
        hidden_();
    }
}

void QtWindow::raise() {
    if (form_) {
        form_->raise();
        // raise() only changes the stacking order; this asks for the keyboard focus too.
        form_->activateWindow();
    }
}

bool QtWindow::visible() const {
    return form_ && form_->isVisible();
}

void QtWindow::moveTo(Point topLeft) {
    if (form_) {
        form_->move(topLeft.x, topLeft.y);
    }
}

Point QtWindow::position() const {
    if (!form_) {
        return {};
    }
    // pos() includes the frame, as move() does, so the result can be handed back to moveTo()
    // unchanged.
    const QPoint p = form_->pos();
    return {p.x(), p.y()};
}

void QtWindow::setControlText(std::size_t control, std::string_view text) {
    if (form_) {
        form_->setControlText(control, text);
    }
}

Rect QtWindow::controlBounds(std::size_t control) const {
    return form_ ? form_->controlBounds(control) : Rect{};
}

QWidget* QtWindow::widget() const {
    return form_;
}

}  // namespace desktop::qt
