/*
 * Stands in for a desktop without a screen or real time: the test moves the clock, queues the
 * answers, and reads back what was shown. advance() fires due timers and run() takes queued steps
 * one by one; both deliver pending wake-ups in between through processPending(). Menus, message
 * boxes and file dialogs are recorded first and then answered from queues that the test fills.
 * Windows enter themselves in the desktop's list and leave it when destroyed, so the list holds
 * plain pointers to live windows. A tray icon shares its record with the desktop, so the record
 * outlives the icon.
 */
#include "testsupport/FakeDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

class FakeTrayIcon final : public desktop::TrayIcon {
public:
    explicit FakeTrayIcon(std::shared_ptr<FakeTray> tray) : tray_(std::move(tray)) {}
    // Only marks the shared record, which stays in the desktop's list, so a test can still see the
    // last picture and tip of an icon that is gone.
    ~FakeTrayIcon() override { tray_->removed = true; }

    void update(const desktop::Image& picture, std::string_view tip) override {
        tray_->picture = picture;
        tray_->tip = tip;
    }

private:
    std::shared_ptr<FakeTray> tray_;
};

}  // namespace

// Jumps from one due time to the next instead of waiting. With a 100 ms timer started at 0,
// advance(250) ticks at 100 and 200 and leaves the clock at 250 with the next tick due at 300. A
// timer due exactly at the end still fires.
void FakeDesktop::advance(std::chrono::milliseconds span) {
    const std::chrono::milliseconds end = now_ + span;
    for (;;) {
        auto next = std::min_element(
            timers_.begin(), timers_.end(),
            [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        if (next == timers_.end() || next->second.due > end) {
            break;
        }
        // The clock stands at the due time during the tick, so a timer started by the tick counts
        // from there and may itself fire within this same advance().
        now_ = next->second.due;
        // Moved on before the tick runs, because the iterator may no longer be valid afterwards.
        next->second.due += next->second.interval;
        // The tick may stop or restart its own timer.
        std::function<void()> tick = next->second.tick;
        tick();
        processPending();
    }
    now_ = end;
    processPending();
}

FakeWindow* FakeDesktop::window(const std::string& name) const {
    for (FakeWindow* window : windows) {
        if (window->spec().name == name) {
            return window;
        }
    }
    return nullptr;
}

std::optional<desktop::TimerId> FakeDesktop::startTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> tick) {
    // Without a positive interval the due time would never move on, and advance() would loop for
    // ever.
    if (interval.count() <= 0) {
        throw std::invalid_argument("a timer needs a positive interval");
    }
    // Lets a test play a system that has run out of timers: with a limit of 2 and two timers
    // present, the third start gives std::nullopt and uses up no id.
    if (timerLimit && timers_.size() >= *timerLimit) {
        return std::nullopt;
    }
    const desktop::TimerId id = nextTimer_++;
    timers_[id] = Timer{interval, now_ + interval, std::move(tick)};
    return id;
}

// Wake-ups go before each step, and a step is taken only while nobody has asked to quit. Running
// dry fails the test instead of hanging it.
void FakeDesktop::run() {
    ++runs;
    while (!quit_) {
        processPending();
        if (quit_) {
            break;
        }
        if (loopSteps.empty()) {
            ADD_FAILURE() << "run() has nothing left to do and was not told to quit";
            break;
        }
        // Taken off the queue before it is called, since a step may queue more steps or enter
        // run() again.
        std::function<void()> step = std::move(loopSteps.front());
        loopSteps.pop_front();
        step();
    }
    // The request is used up by the loop that it ends: a nested run() returns and the outer one
    // goes on.
    quit_ = false;
}

void FakeDesktop::processPending() {
    // The flag is cleared before the call, so a wake-up requested by the handler itself gets
    // another round. Without a handler the flag stays set until there is one.
    while (wakePending_ && wake_) {
        wakePending_ = false;
        std::function<void()> wake = wake_;
        wake();
    }
}

std::unique_ptr<desktop::Window> FakeDesktop::createWindow(const desktop::WindowSpec& spec,
                                                           desktop::WindowEvents events) {
    return std::make_unique<FakeWindow>(*this, spec, std::move(events));
}

std::unique_ptr<desktop::TrayIcon> FakeDesktop::addTrayIcon(const desktop::Image& picture,
                                                            std::string_view tip,
                                                            desktop::TrayEvents events) {
    auto tray = std::make_shared<FakeTray>();
    tray->picture = picture;
    tray->tip = tip;
    tray->events = std::move(events);
    trays.push_back(tray);
    return std::make_unique<FakeTrayIcon>(tray);
}

void FakeDesktop::showTaskbarButton(std::string_view title, const desktop::Image& icon) {
    taskbarShown = true;
    taskbarTitle = title;
    taskbarIcon = icon.name;
}

// The answer is a function called while the menu counts as open, so it can inspect the recorded
// entries before it chooses one.
std::optional<std::size_t> FakeDesktop::popupMenu(desktop::Point at,
                                                  desktop::MenuAlignment alignment,
                                                  const std::vector<desktop::MenuEntry>& entries) {
    menus.push_back(ShownMenu{at, alignment, entries});
    if (menuAnswers.empty()) {
        ADD_FAILURE() << "a menu opened that the test did not expect";
        return std::nullopt;
    }
    auto answer = std::move(menuAnswers.front());
    menuAnswers.pop_front();
    return answer();
}

desktop::MessageAnswer FakeDesktop::messageBox(std::string_view text, std::string_view caption,
                                               desktop::MessageIcon icon,
                                               desktop::MessageButtons buttons) {
    boxes.push_back(ShownBox{std::string(text), std::string(caption), icon, buttons});
    // Unlike an unexpected menu or file dialog, a box without a queued answer does not fail the
    // test; it is answered with Ok.
    if (boxAnswers.empty()) {
        return desktop::MessageAnswer::Ok;
    }
    const desktop::MessageAnswer answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

std::vector<std::string> FakeDesktop::openFiles(const desktop::OpenFileRequest& request) {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "a file dialog opened that the test did not expect";
        return {};
    }
    std::vector<std::string> answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

FakeWindow::FakeWindow(FakeDesktop& owner, desktop::WindowSpec spec, desktop::WindowEvents events)
    : owner_(owner), spec_(std::move(spec)), events_(std::move(events)), position_(spec_.position) {
    for (const desktop::ControlSpec& control : spec_.controls) {
        texts_.push_back(control.text);
    }
    // Centred on an assumed screen of 1024 by 768: a window of 300 by 200 lands at (362, 284).
    if (spec_.placement == desktop::WindowPlacement::ScreenCentre) {
        position_ = {(1024 - spec_.size.width) / 2, (768 - spec_.size.height) / 2};
    }
    owner_.windows.push_back(this);
}

FakeWindow::~FakeWindow() {
    std::erase(owner_.windows, this);
}

// Gives the index that both the control specs and texts_ use. An unknown name throws, so a
// misspelt control cannot pass unnoticed.
std::size_t FakeWindow::controlIndex(const std::string& name) const {
    for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
        if (spec_.controls[i].name == name) {
            return i;
        }
    }
    throw std::out_of_range("no control " + name);
}

void FakeWindow::click(const std::string& control) {
    events_.clicked(controlIndex(control));
}

void FakeWindow::setControlText(std::size_t control, std::string_view text) {
    texts_.at(control) = text;
}

// Fakes text measuring with 8 pixels for each byte: an autoSize control showing "Hello" is 40
// wide. With an empty text it keeps the width from its spec.
desktop::Rect FakeWindow::controlBounds(std::size_t control) const {
    const desktop::ControlSpec& spec = spec_.controls.at(control);
    desktop::Rect bounds = spec.bounds;
    if (spec.autoSize && !texts_[control].empty()) {
        bounds.width = static_cast<int>(texts_[control].size()) * 8;
    }
    return bounds;
}

// Keeps a plain pointer for the test while ownership passes to desktop::install; the destructor
// uninstalls it.
InstalledFakeDesktop::InstalledFakeDesktop() {
    auto fake = std::make_unique<FakeDesktop>();
    desktop_ = fake.get();
    desktop::install(std::move(fake));
}

InstalledFakeDesktop::~InstalledFakeDesktop() {
    desktop::uninstall();
}

}  // namespace testsupport
