/*
 * Acts as a user of the real Qt desktop on an X display, mostly through simulated mouse and
 * keyboard input, and reads the result from the widgets and the X server. setUp() must have made
 * the desktop before any other call. Actions first wait until their window or icon is there.
 * Answers are steps installed ahead of the modal call; while it waits, a step finds the open
 * question, records what it shows for the last...() methods and then answers it. Time here is real
 * time.
 */
#include "QtDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "Commands.h"
#include "DisplayTest.h"
#include "XWindows.h"

namespace desktop::contract {
namespace {

using qt::testing::exposed;
using qt::testing::mapped;
using qt::testing::moveMouse;
using qt::testing::runOrFail;
using qt::testing::sendCloseRequest;
using qt::testing::serverGeometry;
using qt::testing::shownTrayIcons;
using qt::testing::topLevelNamed;

// Real seconds, unlike the virtual ones of the headless driver, so a condition that never holds
// costs a test this long.
constexpr std::chrono::seconds kPatience{5};

// What a user reads of a caption: Qt shows "&&" as "&", and takes a single "&" as the mark of
// the mnemonic that follows it, which it underlines instead of showing.
std::string readable(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The ampersand is skipped and the next character taken as it is: "R&&D" reads "R&D" and
        // "&Close" reads "Close". One at the very end has nothing to mark and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown.toStdString();
}

// X numbers the buttons from the left: 1 left, 2 middle, 3 right.
std::string buttonNumber(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return "1";
        case MouseButton::Middle:
            return "2";
        case MouseButton::Right:
            return "3";
    }
    return "1";
}

// A menu entry takes a click only once the pointer has moved onto it.
void clickOnEntry(QPoint at) {
    // Starting 3 pixels above makes the pointer move even if it already rests on the target.
    moveMouse(at - QPoint(0, 3));
    qt::testing::click(at);
}

// A point of the window's client area that no control covers.
QPoint outsideEveryControl(const WindowSpec& window) {
    // Tries a grid of points 4 pixels apart, keeping 2 pixels from the edges. A gap between
    // controls that is narrower than that can be missed.
    for (int y = 2; y < window.size.height - 2; y += 4) {
        for (int x = 2; x < window.size.width - 2; x += 4) {
            const bool covered =
                std::any_of(window.controls.begin(), window.controls.end(), [&](const auto& c) {
                    // The right and bottom edges are outside: left 10 with width 20 covers 10 to
                    // 29.
                    return x >= c.bounds.left && x < c.bounds.left + c.bounds.width &&
                           y >= c.bounds.top && y < c.bounds.top + c.bounds.height;
                });
            if (!covered) {
                return {x, y};
            }
        }
    }
    ADD_FAILURE() << "the controls cover the whole of window " << window.name;
    return {};
}

QWidget* trayIcon() {
    const std::vector<QWidget*> icons = shownTrayIcons();
    if (icons.size() > 1) {
        // The failure is recorded, and the first icon is still returned so that the caller can go
        // on.
        ADD_FAILURE() << "more than one icon in the tray to act on";
    }
    return icons.empty() ? nullptr : icons.front();
}

MessageIcon iconOf(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Critical:
            return MessageIcon::Stop;
        case QMessageBox::Question:
            return MessageIcon::Question;
        case QMessageBox::Warning:
            return MessageIcon::Exclamation;
        case QMessageBox::Information:
            return MessageIcon::Information;
        default:
            return MessageIcon::None;
    }
}

MessageButtons buttonsOf(const QMessageBox& box) {
    using B = QMessageBox;
    // A set makes the comparison independent of the order in which the style lays out the buttons.
    std::set<B::StandardButton> offered;
    for (QAbstractButton* button : box.buttons()) {
        offered.insert(box.standardButton(button));
    }
    const std::pair<std::set<B::StandardButton>, MessageButtons> kinds[] = {
        {{B::Ok}, MessageButtons::Ok},
        {{B::Ok, B::Cancel}, MessageButtons::OkCancel},
        {{B::Yes, B::No}, MessageButtons::YesNo},
        {{B::Yes, B::No, B::Cancel}, MessageButtons::YesNoCancel},
        {{B::Retry, B::Cancel}, MessageButtons::RetryCancel},
        {{B::Abort, B::Retry, B::Ignore}, MessageButtons::AbortRetryIgnore},
    };
    for (const auto& [buttons, kind] : kinds) {
        // The sets must be equal, not just overlap: Yes and No with Cancel is YesNoCancel and
        // never YesNo.
        if (buttons == offered) {
            return kind;
        }
    }
    ADD_FAILURE() << "a message box with an unknown set of " << offered.size() << " buttons";
    return MessageButtons::Ok;
}

QMessageBox::StandardButton buttonFor(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Ok:
            return QMessageBox::Ok;
        case MessageAnswer::Cancel:
            return QMessageBox::Cancel;
        case MessageAnswer::Yes:
            return QMessageBox::Yes;
        case MessageAnswer::No:
            return QMessageBox::No;
        case MessageAnswer::Retry:
            return QMessageBox::Retry;
        case MessageAnswer::Abort:
            return QMessageBox::Abort;
        case MessageAnswer::Ignore:
            return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

}  // namespace

QtDriver::QtDriver() = default;

QtDriver::~QtDriver() {
    // The waiting answer was built with a reference to the desktop, so it has to go first.
    answer_.reset();
    desktop_.reset();
}

void QtDriver::setUp() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        // Leaves setUp() at once with desktop_ still null; a skip during SetUp also keeps the test
        // body from running.
        GTEST_SKIP() << "DISPLAY is not set: the Qt desktop needs the test display with its tray "
                        "(scripts/test starts one)";
    }
    desktop_ = std::make_unique<qt::QtDesktop>("vantrel-contract-tests");
}

// Waits for the window to be on the screen and gives its widget, or null after the failure that
// eventually() records.
QWidget* QtDriver::shown(const std::string& window) {
    QWidget* widget = nullptr;
    eventually(
        [&] {
            widget = topLevelNamed(QString::fromStdString(window));
            // The order matters: mapped() takes a reference, so exposed() has to turn down a null
            // widget first.
            return exposed(widget) && mapped(*widget);
        },
        "window " + window + " on the screen");
    // After a timeout the widget may have been found without being visible, so it is checked
    // again.
    return exposed(widget) ? widget : nullptr;
}

void QtDriver::click(const WindowSpec& window, std::optional<std::size_t> control) {
    QWidget* widget = shown(window.name);
    if (!widget) {
        return;
    }
    QPoint client = outsideEveryControl(window);
    if (control) {
        const Rect& bounds = window.controls.at(*control).bounds;
        // The middle of the control: left 10 and width 80 give x = 50.
        client = {bounds.left + bounds.width / 2, bounds.top + bounds.height / 2};
    }
    qt::testing::click(widget->mapToGlobal(client));
}

void QtDriver::pressCloseBox(const WindowSpec& window) {
    if (QWidget* widget = shown(window.name)) {
        sendCloseRequest(*widget);
    }
}

void QtDriver::moveCursor(Point to) {
    moveMouse({to.x, to.y});
}

void QtDriver::onTrayIcon(TrayGesture gesture, MouseButton button) {
    QWidget* icon = nullptr;
    eventually(
        [&] {
            // Looked up anew on each round, as the icon may reach the tray some time after it was
            // requested.
            icon = trayIcon();
            return icon != nullptr;
        },
        "the icon in the tray");
    if (!icon) {
        return;
    }
    const QPoint centre = serverGeometry(*icon).center();
    const std::string number = buttonNumber(button);
    switch (gesture) {
        case TrayGesture::Press:
            moveMouse(centre);
            runOrFail({"xdotool", "mousedown", number});
            break;
        case TrayGesture::Release:
            // The pointer is not moved, so the button comes up wherever the press or a later move
            // left it.
            runOrFail({"xdotool", "mouseup", number});
            break;
        case TrayGesture::DoubleClick:
            moveMouse(centre);
            // Two clicks 80 ms apart lie well within Qt's default double-click interval of 400 ms.
            runOrFail({"xdotool", "click", "--repeat", "2", "--delay", "80", number});
            break;
        case TrayGesture::Move:
            // Going away first makes sure that the pointer enters the icon, even if it was there
            // before.
            moveMouse(centre + QPoint(-100, 100));
            moveMouse(centre);
            break;
    }
}

void QtDriver::answerWhenShown(std::function<bool()> step) {
    // Replaces any earlier answer. A step returns false while its question is not on the screen
    // yet, and true once it has dealt with it.
    answer_ = std::make_unique<qt::testing::WhileModal>(*desktop_, std::move(step));
}

void QtDriver::answerMenu(std::optional<std::size_t> entry) {
    answerWhenShown([this, entry] {
        // Without an open popup, or with one of another kind, the cast gives null and the step is
        // tried again later.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!exposed(menu)) {
            return false;
        }
        // The menu is recorded before it is answered, because the answer closes it.
        ShownMenu seen;
        for (const QAction* action : menu->actions()) {
            seen.entries.push_back(
                {readable(action->text()), action->isChecked(), action->isSeparator()});
        }
        const QRect place = menu->geometry();
        seen.top = place.top();
        seen.left = place.left();
        // QRect::right() would give the last column inside. A menu at 560 with width 140 ends at
        // 699, while ShownMenu wants 700.
        seen.right = place.left() + place.width();
        lastMenu_ = seen;
        if (!entry) {
            runOrFail({"xdotool", "key", "Escape"});
            return true;
        }
        // Separators are actions too, so the index counts them just as the caller's does.
        QAction* action = menu->actions().at(static_cast<qsizetype>(*entry));
        clickOnEntry(menu->mapToGlobal(menu->actionGeometry(action).center()));
        return true;
    });
}

void QtDriver::answerBox(MessageAnswer answer) {
    answerWhenShown([this, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!exposed(box)) {
            return false;
        }
        // Read while the box is still open; the click below ends it.
        lastBox_ = ShownBox{box->text().toStdString(), box->windowTitle().toStdString(),
                            iconOf(box->icon()), buttonsOf(*box)};
        QAbstractButton* button = box->button(buttonFor(answer));
        if (!button) {
            ADD_FAILURE() << "the message box has no button for the answer";
            runOrFail({"xdotool", "key", "Escape"});
            // Reported as done, since trying again would not bring the button.
            return true;
        }
        qt::testing::click(button->mapToGlobal(button->rect().center()));
        return true;
    });
}

void QtDriver::answerFiles(const std::vector<std::string>& paths) {
    answerWhenShown([this, paths] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!exposed(dialog)) {
            return false;
        }
        lastDialog_ =
            ShownDialog{dialog->windowTitle().toStdString(),
                        QFile::encodeName(dialog->directory().absolutePath()).toStdString()};
        // Simulated keys go to the window with the focus, so the dialog must have it before
        // anything is typed.
        runOrFail({"xdotool", "windowfocus", std::to_string(dialog->winId())});
        if (paths.empty()) {
            runOrFail({"xdotool", "key", "Escape"});
            return true;
        }
        std::string typed;
        for (const std::string& path : paths) {
            // Qt's dialog takes several names in one field when each is in double quotes:
            // "/t/a.hgl" "/t/B.HGL".
            typed += "\"" + path + "\" ";
        }
        runOrFail({"xdotool", "type", "--delay", "10", typed});
        runOrFail({"xdotool", "key", "Return"});
        return true;
    });
}

std::optional<Rect> QtDriver::frameOf(const std::string& window) const {
    QWidget* widget = topLevelNamed(QString::fromStdString(window));
    // A widget has no window handle until its native window is made, so such a window counts as
    // not shown.
    if (!widget || !widget->windowHandle() || !mapped(*widget)) {
        return std::nullopt;
    }
    const QRect place = serverGeometry(*widget);
    return Rect{place.x(), place.y(), place.width(), place.height()};
}

std::string QtDriver::controlText(const WindowSpec& window, std::size_t control) const {
    QWidget* widget = topLevelNamed(QString::fromStdString(window.name));
    if (!widget) {
        return "";
    }
    // The index fits only while the direct children stand in the order of window.controls. Widgets
    // nested inside a control are left out so that they do not shift it.
    const auto controls = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // value() gives null for an index past the end; the casts below then fail and the text is
    // empty.
    QWidget* shown = controls.value(static_cast<qsizetype>(control));
    if (const auto* label = qobject_cast<QLabel*>(shown)) {
        return label->text().toStdString();
    }
    if (const auto* edit = qobject_cast<QLineEdit*>(shown)) {
        return edit->text().toStdString();
    }
    if (const auto* button = qobject_cast<QPushButton*>(shown)) {
        // Only button captions are read with ampersands as mnemonic marks; label and edit texts
        // are returned as they are.
        return readable(button->text());
    }
    return "";
}

std::vector<std::string> QtDriver::trayTips() const {
    std::vector<std::string> tips;
    for (const QWidget* widget : shownTrayIcons()) {
        tips.push_back(widget->toolTip().toStdString());
    }
    std::sort(tips.begin(), tips.end());
    return tips;
}

std::optional<std::string> QtDriver::taskbarButton() const {
    // The taskbar button belongs to a top-level widget of this name, whose window title is the
    // button's text.
    QWidget* carrier = topLevelNamed(QStringLiteral("vantrelTaskbarButton"));
    if (!carrier || !carrier->windowHandle() || !mapped(*carrier)) {
        return std::nullopt;
    }
    return carrier->windowTitle().toStdString();
}

bool QtDriver::eventually(const std::function<bool()>& done, const std::string& what) {
    return qt::testing::waitUntil(*desktop_, done, what, kPatience);
}

void QtDriver::letTimePass(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        desktop_->processPending();
        // A short sleep between rounds keeps the loop from using a whole processor while it still
        // handles events promptly.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool QtDriver::run(std::chrono::milliseconds deadline) {
    bool late = false;
    // If nothing else ends the loop, this timer does, and `late` tells the two endings apart.
    const auto guard = desktop_->startTimer(deadline, [&] {
        late = true;
        desktop_->quit();
    });
    desktop_->run();
    // The timer's function refers to the local `late`, so it must not fire after this method
    // returns, nor end a later run.
    desktop_->stopTimer(*guard);
    if (late) {
        ADD_FAILURE() << "run() did not end at quit() within " << deadline.count() << " ms";
    }
    return !late;
}

}  // namespace desktop::contract
