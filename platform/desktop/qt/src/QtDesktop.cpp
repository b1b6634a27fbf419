/*
 * Puts the program's desktop interface on Qt: windows, tray icons, timers, menus, dialogs and the
 * event loop. One State object holds what these share; it builds the application object first
 * where none exists yet, and takes everything else down before it. Wake requests and memory
 * trimming are posted to State's context object, so they run from the event loop rather than
 * inside the call that asked for them. run() may be nested, and one quit() ends every level of it.
 */
#include "desktop/qt/QtDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "Conversions.h"
#include "LoginInstance.h"
#include "Modal.h"
#include "PopupMenu.h"
#include "QtTray.h"
#include "QtWindow.h"
#include "StatusNotifierTray.h"
#include "TaskbarButton.h"
#include "WorkingSet.h"
#include "XEmbedTray.h"

namespace desktop::qt {
namespace {

// An unset variable and an empty one give the same result, "", so callers need no test for null.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Has to run before QApplication is built, because Qt ends the process when its platform plugin
// finds no display, whereas an exception can be handled. With QT_QPA_PLATFORM=offscreen no display
// is needed and nothing is thrown; with "xcb" or no value at all, either DISPLAY or
// WAYLAND_DISPLAY has to be filled.
void requireDisplay() {
    const std::string platform = environment("QT_QPA_PLATFORM");
    const bool needsWindowSystem =
        platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
    if (needsWindowSystem && environment("DISPLAY").empty() &&
        environment("WAYLAND_DISPLAY").empty()) {
        throw DisplayUnavailable("no display to show the desktop on: DISPLAY is not set");
    }
}

// An identity that holds only a program name uses that name for the id as well as the title. The
// order of the two push_back calls matters: TrayIcons takes the first protocol that reports itself
// available.
std::unique_ptr<TrayIcons> makeTrayIcons(const Identity& identity) {
    const std::string& title =
        identity.displayName.empty() ? identity.program : identity.displayName;
    const std::string& id = identity.desktopFile.empty() ? identity.program : identity.desktopFile;
    std::vector<std::unique_ptr<TrayProtocol>> protocols;
    protocols.push_back(
        std::make_unique<StatusNotifierTray>(TrayIdentity{toQString(id), toQString(title)}));
    protocols.push_back(std::make_unique<XEmbedTray>());
    return std::make_unique<TrayIcons>(std::move(protocols), identity.program);
}

}  // namespace

struct QtDesktop::State {
    // `name` is copied from `identity`, which works because `identity` is declared before it. If
    // the process already has an application object, that one is used and left alone at the end.
    explicit State(Identity who) : identity(std::move(who)), name(identity.program) {
        if (!QApplication::instance()) {
            requireDisplay();
            // QApplication keeps referring to the argument count and the array for as long as it
            // lives, so both are members, declared before it, and not locals here.
            arguments = {name.data(), nullptr};
            ownedApplication = std::make_unique<QApplication>(argumentCount, arguments.data());
        }
        // Without this, closing the last window could end an application that still has its tray
        // icon and timers.
        QApplication::setQuitOnLastWindowClosed(false);
        if (!identity.desktopFile.empty()) {
            QGuiApplication::setDesktopFileName(toQString(identity.desktopFile));
        }
        context = std::make_unique<QObject>();
        trayIcons = makeTrayIcons(identity);
        taskbar = std::make_unique<TaskbarButton>();
        clock.start();
    }

    // The order counts: widgets and other Qt objects have to be gone before the application object
    // is.
    ~State() {
        login.reset();
        menu.reset();
        // A QtWindow may still be held by the program. Deleting its widget here empties that
        // window's guarded pointer, so its later calls find nothing to act on; entries already
        // null are harmless to delete.
        for (const QPointer<QWidget>& window : windows) {
            delete window.data();
        }
        taskbar.reset();
        trayIcons.reset();
        context.reset();
        // Objects handed to deleteLater() wait for an event loop that may never run again, so they
        // are deleted now, while the application still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ownedApplication.reset();
    }

    Identity identity;
    std::string name;
    int argumentCount = 1;
    std::vector<char*> arguments;
    std::unique_ptr<QApplication> ownedApplication;

    // Parent of the timers and target of the posted calls; gone before the application is.
    std::unique_ptr<QObject> context;
    std::unique_ptr<TrayIcons> trayIcons;
    std::unique_ptr<TaskbarButton> taskbar;
    std::unique_ptr<LoginInstance> login;
    std::function<void()> reopen;
    std::unique_ptr<PopupMenu> menu = std::make_unique<PopupMenu>();
    // Guarded pointers only: each turns null when its widget is deleted, and createWindow() sweeps
    // out the null ones.
    std::vector<QPointer<QWidget>> windows;

    QElapsedTimer clock;
    // Holds just the timers not yet stopped; the QTimer objects themselves belong to `context`.
    std::map<TimerId, QTimer*> timers;
    TimerId nextTimer = 1;

    std::function<void()> wake;
    bool wakePosted = false;
    std::function<bool()> endSession;

    // The loops of the run() calls now in progress, innermost last.
    std::vector<QEventLoop*> loops;
    bool quitRequested = false;
    bool trimPosted = false;

    // Once the program shows nothing but its tray icon, it gives back what the windows held,
    // when the loop has handled what the hiding brought.
    void trimWhenNothingShown() {
        // A window whose widget is already deleted counts as not shown. Several windows hidden in
        // one go lead to a single trim, because trimPosted stays set until the posted call runs.
        const bool shown = std::any_of(windows.begin(), windows.end(), [](const auto& window) {
            return window && window->isVisible();
        });
        if (shown || trimPosted) {
            return;
        }
        trimPosted = true;
        QTimer::singleShot(0, context.get(), [this] {
            trimPosted = false;
            trimWorkingSet();
        });
    }
};

QtDesktop::QtDesktop(std::string programName)
    : QtDesktop(Identity{std::move(programName), {}, {}}) {}

QtDesktop::QtDesktop(Identity identity) : state_(std::make_unique<State>(std::move(identity))) {
#if QT_CONFIG(sessionmanager)
    // The session is held back only if a handler is set, it answers false, and the session manager
    // allows interaction; a handler that answers true, or none at all, lets the session end. The
    // connection hangs on the context object and so ends with it.
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, state_->context.get(),
        [this](QSessionManager& manager) {
            if (state_->endSession && !state_->endSession() && manager.allowsInteraction()) {
                manager.cancel();
            }
        });
#endif
}

// Defined here because destroying state_ needs the complete State type.
QtDesktop::~QtDesktop() = default;

// Counts from the construction of the State, not from any calendar date, so a value means
// something only next to another one from the same desktop.
std::chrono::milliseconds QtDesktop::now() const {
    return std::chrono::milliseconds(state_->clock.elapsed());
}

CivilTime QtDesktop::localTime() const {
    // The clock is read once for both parts. Two readings around midnight could join the old day
    // to the new day's 00:00:00.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

std::optional<TimerId> QtDesktop::startTimer(std::chrono::milliseconds interval,
                                             std::function<void()> tick) {
    if (interval.count() <= 0) {
        throw std::invalid_argument("a timer needs an interval of at least 1 ms");
    }
    // 0 is never given out, and an id still in use is passed over should the counter come round
    // again.
    TimerId id = state_->nextTimer++;
    while (id == 0 || state_->timers.contains(id)) {
        id = state_->nextTimer++;
    }
    auto* timer = new QTimer(state_->context.get());
    // QTimer takes its interval as an int. Thirty days are 2,592,000,000 ms, more than INT_MAX, so
    // such a timer ticks every 2,147,483,647 ms instead, a little under 25 days.
    const auto milliseconds = std::min<std::chrono::milliseconds::rep>(interval.count(), INT_MAX);
    timer->setInterval(static_cast<int>(milliseconds));
    QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(tick)] { tick(); });
    state_->timers[id] = timer;
    timer->start();
    return id;
}

// An unknown id, or one stopped before, is ignored. The id leaves the map at once, even though the
// QTimer itself lives on until the event loop deletes it.
void QtDesktop::stopTimer(TimerId id) {
    const auto found = state_->timers.find(id);
    if (found == state_->timers.end()) {
        return;
    }
    // The timer may be stopped from its own tick, so it goes once that tick has returned.
    found->second->stop();
    found->second->deleteLater();
    state_->timers.erase(found);
}

void QtDesktop::setWakeHandler(std::function<void()> wake) {
    state_->wake = std::move(wake);
}

// Any number of requests made before the loop gets to the posted call result in one wake.
void QtDesktop::requestWake() {
    if (state_->wakePosted) {
        return;
    }
    state_->wakePosted = true;
    QMetaObject::invokeMethod(
        state_->context.get(),
        [state = state_.get()] {
            // Cleared before the handler runs, so that a request made during the wake posts
            // another call and is not lost.
            state->wakePosted = false;
            if (state->wake) {
                // The copy keeps the function alive if the handler replaces itself through
                // setWakeHandler() while it is running.
                const auto wake = state->wake;
                wake();
            }
        },
        Qt::QueuedConnection);
}

void QtDesktop::setEndSessionHandler(std::function<bool()> query) {
    state_->endSession = std::move(query);
}

// Asks once: `login` stays set afterwards, so a second call returns nothing without asking again.
// Nothing is also the answer for an identity without a desktop file.
std::optional<QtDesktop::RunningElsewhere> QtDesktop::runsElsewhere() {
    if (state_->identity.desktopFile.empty() || state_->login) {
        return std::nullopt;
    }
    state_->login = std::make_unique<LoginInstance>(toQString(state_->identity.desktopFile));
    // `reopen` is looked up at the time of the call, so setReopenHandler() may come before or
    // after this.
    state_->login->setReopenHandler([state = state_.get()] {
        if (const auto reopen = state->reopen) {
            reopen();
        }
    });
    QString unanswered;
    if (!state_->login->runsElsewhere(unanswered)) {
        return std::nullopt;
    }
    return RunningElsewhere{unanswered.toStdString()};
}

void QtDesktop::setReopenHandler(std::function<void()> reopen) {
    state_->reopen = std::move(reopen);
}

// A quit() that came before run() makes it return at once, and the request is used up by that. In
// nested runs the inner one clears the flag, yet the outer ones still end, since quit() has
// already told each of their loops to stop.
void QtDesktop::run() {
    if (!state_->quitRequested) {
        QEventLoop loop;
        state_->loops.push_back(&loop);
        loop.exec();
        state_->loops.pop_back();
    }
    state_->quitRequested = false;
}

void QtDesktop::quit() {
    state_->quitRequested = true;
    for (QEventLoop* loop : state_->loops) {
        loop->quit();
    }
}

void QtDesktop::processPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<Window> QtDesktop::createWindow(const WindowSpec& spec, WindowEvents events) {
    // The callback keeps a bare State pointer. It is not used after State has gone, because ~State
    // deletes the widget and QtWindow::hide() calls back only while there is a visible one.
    auto window = std::make_unique<QtWindow>(
        spec, std::move(events), [state = state_.get()] { state->trimWhenNothingShown(); });
    std::erase_if(state_->windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    state_->windows.emplace_back(window->widget());
    return window;
}

std::unique_ptr<TrayIcon> QtDesktop::addTrayIcon(const Image& picture, std::string_view tip,
                                                 TrayEvents events) {
    return std::make_unique<QtTrayIcon>(*state_->trayIcons, picture, tip, std::move(events));
}

void QtDesktop::showTaskbarButton(std::string_view title, const Image& icon) {
    state_->taskbar->show(title, icon);
}

void QtDesktop::hideTaskbarButton() {
    state_->taskbar->hide();
}

// The menu of a click on an icon whose host draws it, when the host asked for it, goes to
// the host; else the program shows it itself, and the host keeps it for the next time.
std::optional<std::size_t> QtDesktop::popupMenu(Point at, MenuAlignment alignment,
                                                const std::vector<MenuEntry>& entries) {
    const ModalScope modal;
    const auto shown = [this] { record("menu shown"); };
    // This is the host of the icon clicked last, or null if that icon is gone or sits in no tray.
    HostMenu* host = state_->trayIcons->menuHost();
    if (host && host->awaitingEntries()) {
        return host->run(entries, shown);
    }
    if (host) {
        host->keep(entries);
    }
    const std::optional<std::size_t> chosen = state_->menu->run(at, alignment, entries, shown);
    // The icon may be gone, and its host with it, once the menu closed.
    host = state_->trayIcons->menuHost();
    // A menu closed without a choice asks for no refresh.
    if (chosen && host) {
        host->refreshSoon();
    }
    return chosen;
}

MessageAnswer QtDesktop::messageBox(std::string_view text, std::string_view caption,
                                    MessageIcon icon, MessageButtons buttons) {
    const ModalScope modal;
    return runMessageBox(text, caption, icon, buttons);
}

std::vector<std::string> QtDesktop::openFiles(const OpenFileRequest& request) {
    const ModalScope modal;
    return runOpenFileDialog(request);
}

Point QtDesktop::cursorPosition() const {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

Size QtDesktop::screenSize() const {
    // The full area of the primary screen, including what panels and docks cover.
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    return {size.width(), size.height()};
}

void QtDesktop::record(std::string_view line) {
    // Read anew for each line; any value other than exactly "1" keeps the trace silent.
    if (environment("VANTREL_TRACE") != "1") {
        return;
    }
    // Written by length, since a string_view need not end in a null character.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace desktop::qt
