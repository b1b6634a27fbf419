/*
 * Plays a desktop from a script against a virtual clock. The run loop serves pending wakes, takes
 * one script line, echoes it to the transcript and performs it, then starts over until a quit or
 * the end of the script. What would be visible goes through one scene, which writes the transcript
 * and is passed to the windows and tray icons made here. Timers sit in their own queue and are
 * started against the clock kept here.
 */
#include "desktop/headless/HeadlessDesktop.h"

#include <stdexcept>

#include "Calendar.h"
#include "HeadlessTrayIcon.h"
#include "HeadlessWindow.h"
#include "Scene.h"
#include "Script.h"
#include "TimerQueue.h"

namespace desktop::headless {
namespace {

// A host whose every wake asks for another would otherwise spin for ever.
constexpr int kWakesInARow = 100000;

Options checked(Options options) {
    if (options.screen.width <= 0 || options.screen.height <= 0) {
        throw std::invalid_argument("the screen needs a width and a height");
    }
    if (!isValid(options.start)) {
        throw std::invalid_argument("the start date names no real moment");
    }
    return options;
}

}  // namespace

// scene_ is declared before script_, timers_ and date_, so bad options throw here before the
// script is wrapped or a timer queue exists.
HeadlessDesktop::HeadlessDesktop(std::istream& script, std::ostream& transcript, Options options)
    : scene_(std::make_shared<Scene>(transcript, checked(options).screen)),
      script_(std::make_unique<Script>(script)),
      timers_(std::make_unique<TimerQueue>(options.timerLimit)),
      date_(options.start) {}

HeadlessDesktop::HeadlessDesktop(std::string script, Options options)
    : HeadlessDesktop(std::make_unique<std::istringstream>(std::move(script)),
                      std::make_unique<std::ostringstream>(), options) {}

// The scene and the script are built on references to the two streams. Moving the pointers
// afterwards leaves the streams where they are, so those references stay good.
HeadlessDesktop::HeadlessDesktop(std::unique_ptr<std::istringstream> script,
                                 std::unique_ptr<std::ostringstream> transcript, Options options)
    : HeadlessDesktop(*script, *transcript, options) {
    ownedScript_ = std::move(script);
    ownedTranscript_ = std::move(transcript);
}

// Defined here because the header only forward-declares Script and TimerQueue, and unique_ptr
// needs the complete types to delete them.
HeadlessDesktop::~HeadlessDesktop() = default;

std::chrono::milliseconds HeadlessDesktop::now() const {
    return now_;
}

CivilTime HeadlessDesktop::localTime() const {
    // Only the time since the date was set is added: with a start of 09:00:00, dateSetAt_ at 0 and
    // now_ at 90000 ms, this gives 09:01:30.
    return later(date_, now_ - dateSetAt_);
}

std::optional<TimerId> HeadlessDesktop::startTimer(std::chrono::milliseconds interval,
                                                   std::function<void()> tick) {
    return timers_->start(now_, interval, std::move(tick));
}

void HeadlessDesktop::stopTimer(TimerId id) {
    timers_->stop(id);
}

void HeadlessDesktop::setWakeHandler(std::function<void()> wake) {
    wake_ = std::move(wake);
}

void HeadlessDesktop::requestWake() {
    wakePending_ = true;
}

void HeadlessDesktop::setEndSessionHandler(std::function<bool()> query) {
    endSessionQuery_ = std::move(query);
}

void HeadlessDesktop::setReopenHandler(std::function<void()> reopen) {
    reopen_ = std::move(reopen);
}

void HeadlessDesktop::run() {
    while (!quitRequested_) {
        serveWakes();
        // A wake handler may have called quit(); the next script line must then stay untaken.
        if (quitRequested_) {
            break;
        }
        std::optional<ScriptLine> line = takeLine();
        if (!line) {
            break;
        }
        perform(*line);
    }
    // Cleared on the way out, so a later run() goes on with the next script line. A quit() made
    // before run() ends that run at once.
    quitRequested_ = false;
}

void HeadlessDesktop::quit() {
    quitRequested_ = true;
}

void HeadlessDesktop::processPending() {
    if (wakePending_ && wake_) {
        // Cleared before the call, so a wake requested by the handler itself stays pending instead
        // of being lost.
        wakePending_ = false;
        // The handler may replace wake_ while it runs; the copy keeps the running function alive.
        auto wake = wake_;
        wake();
    }
}

void HeadlessDesktop::serveWakes() {
    for (int served = 0; wakePending_ && wake_; ++served) {
        // Reached only if a wake is still pending after 100000 have been served in a row.
        if (served == kWakesInARow) {
            throw std::runtime_error("the wake handler keeps asking for another wake");
        }
        processPending();
    }
}

std::optional<ScriptLine> HeadlessDesktop::takeLine() {
    std::optional<ScriptLine> line = script_->next();
    if (line) {
        // Written before the line is split, so a line that fails in tokenize still shows in the
        // transcript.
        scene_->write("> " + line->text);
        line->tokens = tokenize(*line);
    }
    return line;
}

std::unique_ptr<Window> HeadlessDesktop::createWindow(const WindowSpec& spec, WindowEvents events) {
    return std::make_unique<HeadlessWindow>(scene_, spec, std::move(events));
}

std::unique_ptr<TrayIcon> HeadlessDesktop::addTrayIcon(const Image& picture, std::string_view tip,
                                                       TrayEvents events) {
    return std::make_unique<HeadlessTrayIcon>(scene_, picture, tip, std::move(events));
}

void HeadlessDesktop::showTaskbarButton(std::string_view title, const Image&) {
    scene_->showTaskbarButton(title);
}

void HeadlessDesktop::hideTaskbarButton() {
    scene_->hideTaskbarButton();
}

Point HeadlessDesktop::cursorPosition() const {
    return cursor_;
}

Size HeadlessDesktop::screenSize() const {
    return scene_->screen();
}

void HeadlessDesktop::record(std::string_view line) {
    scene_->write(line);
}

std::string HeadlessDesktop::transcript() const {
    if (!ownedTranscript_) {
        throw std::logic_error("this desktop writes its transcript to a stream of the caller");
    }
    return ownedTranscript_->str();
}

std::optional<WindowView> HeadlessDesktop::window(std::string_view name) const {
    const HeadlessWindow* window = scene_->window(name);
    if (!window) {
        return std::nullopt;
    }
    return window->view();
}

std::vector<TrayIconView> HeadlessDesktop::trayIcons() const {
    std::vector<TrayIconView> views;
    for (const HeadlessTrayIcon* icon : scene_->trayIcons()) {
        views.push_back(icon->view());
    }
    return views;
}

std::optional<std::string> HeadlessDesktop::taskbarButton() const {
    return scene_->taskbarButton();
}

std::vector<TimerView> HeadlessDesktop::timers() const {
    return timers_->views();
}

}  // namespace desktop::headless
