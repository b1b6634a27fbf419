#pragma once

// A desktop for the platform's tests: virtual time that passes only when a test says so;
// windows, menus and tray icons kept in memory, where the test sees them and acts on them;
// modal questions answered by what the test queued; every recorded line kept. An unexpected
// menu or file dialog, or a run() with nothing left to do, fails the test at once instead of
// waiting.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace testsupport {

class FakeWindow;

struct ShownMenu {
    desktop::Point at;
    desktop::MenuAlignment alignment;
    std::vector<desktop::MenuEntry> entries;
};

struct ShownBox {
    std::string text;
    std::string caption;
    desktop::MessageIcon icon;
    desktop::MessageButtons buttons;
};

// Shared with the tray icon handed out, so that a test still sees it after the icon is gone.
struct FakeTray {
    desktop::Image picture;
    std::string tip;
    desktop::TrayEvents events;
    bool removed = false;
};

class FakeDesktop final : public desktop::Desktop {
public:
    // Timers that may run at once; nullopt for no limit.
    std::optional<std::size_t> timerLimit;
    desktop::CivilTime date{2026, 3, 14, 10, 0, 0};
    desktop::Point cursor{0, 0};

    // What the modal calls answer, in order; a menu answer may act while the menu is open.
    std::deque<std::function<std::optional<std::size_t>()>> menuAnswers;
    std::deque<desktop::MessageAnswer> boxAnswers;  // empty: every box is answered Ok
    std::deque<std::vector<std::string>> fileAnswers;
    // What run() does, step by step, until quit().
    std::deque<std::function<void()>> loopSteps;

    std::vector<ShownMenu> menus;
    std::vector<ShownBox> boxes;
    std::vector<desktop::OpenFileRequest> fileRequests;
    std::vector<std::string> records;
    std::vector<FakeWindow*> windows;  // live windows, in order of creation
    std::vector<std::shared_ptr<FakeTray>> trays;
    bool taskbarShown = false;
    std::string taskbarTitle;
    std::string taskbarIcon;
    int runs = 0;
    int wakeRequests = 0;

    // Lets virtual time pass, firing every tick on the way, then runs a pending wake-up.
    void advance(std::chrono::milliseconds span);
    std::size_t runningTimers() const { return timers_.size(); }
    FakeWindow* window(const std::string& name) const;

    std::chrono::milliseconds now() const override { return now_; }
    desktop::CivilTime localTime() const override { return date; }
    std::optional<desktop::TimerId> startTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override;
    void stopTimer(desktop::TimerId id) override { timers_.erase(id); }
    void setWakeHandler(std::function<void()> wake) override { wake_ = std::move(wake); }
    void requestWake() override {
        ++wakeRequests;
        wakePending_ = true;
    }
    void setEndSessionHandler(std::function<bool()> query) override {
        endSession_ = std::move(query);
    }
    bool askEndSession() { return endSession_ && endSession_(); }
    void setReopenHandler(std::function<void()> reopen) override { reopen_ = std::move(reopen); }
    void reopen() {
        if (reopen_) {
            reopen_();
        }
    }
    void run() override;
    void quit() override { quit_ = true; }
    void processPending() override;
    std::unique_ptr<desktop::Window> createWindow(const desktop::WindowSpec& spec,
                                                  desktop::WindowEvents events) override;
    std::unique_ptr<desktop::TrayIcon> addTrayIcon(const desktop::Image& picture,
                                                   std::string_view tip,
                                                   desktop::TrayEvents events) override;
    void showTaskbarButton(std::string_view title, const desktop::Image& icon) override;
    void hideTaskbarButton() override { taskbarShown = false; }
    std::optional<std::size_t> popupMenu(desktop::Point at, desktop::MenuAlignment alignment,
                                         const std::vector<desktop::MenuEntry>& entries) override;
    desktop::MessageAnswer messageBox(std::string_view text, std::string_view caption,
                                      desktop::MessageIcon icon,
                                      desktop::MessageButtons buttons) override;
    std::vector<std::string> openFiles(const desktop::OpenFileRequest& request) override;
    desktop::Point cursorPosition() const override { return cursor; }
    desktop::Size screenSize() const override { return {1024, 768}; }
    void record(std::string_view line) override { records.emplace_back(line); }

private:
    friend class FakeWindow;
    struct Timer {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds due;
        std::function<void()> tick;
    };

    std::chrono::milliseconds now_{0};
    desktop::TimerId nextTimer_ = 1;
    std::map<desktop::TimerId, Timer> timers_;
    std::function<void()> wake_;
    bool wakePending_ = false;
    std::function<bool()> endSession_;
    std::function<void()> reopen_;
    bool quit_ = false;
};

class FakeWindow final : public desktop::Window {
public:
    FakeWindow(FakeDesktop& owner, desktop::WindowSpec spec, desktop::WindowEvents events);
    ~FakeWindow() override;

    const desktop::WindowSpec& spec() const { return spec_; }
    const std::string& controlText(std::size_t control) const { return texts_.at(control); }
    std::size_t controlIndex(const std::string& name) const;
    // The user's actions.
    void click(const std::string& control);
    void clickWindow() { events_.clickedOnWindow(); }
    void pressCloseBox() { events_.closeRequested(); }

    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    void raise() override { ++raised; }
    bool visible() const override { return visible_; }
    void moveTo(desktop::Point topLeft) override { position_ = topLeft; }
    desktop::Point position() const override { return position_; }
    void setControlText(std::size_t control, std::string_view text) override;
    desktop::Rect controlBounds(std::size_t control) const override;

    int raised = 0;

private:
    FakeDesktop& owner_;
    desktop::WindowSpec spec_;
    desktop::WindowEvents events_;
    std::vector<std::string> texts_;
    bool visible_ = false;
    desktop::Point position_;
};

// Installs a FakeDesktop for the object's lifetime and takes it away again.
class InstalledFakeDesktop {
public:
    InstalledFakeDesktop();
    ~InstalledFakeDesktop();
    InstalledFakeDesktop(const InstalledFakeDesktop&) = delete;
    InstalledFakeDesktop& operator=(const InstalledFakeDesktop&) = delete;

    FakeDesktop& operator*() const { return *desktop_; }
    FakeDesktop* operator->() const { return desktop_; }

private:
    FakeDesktop* desktop_;
};

}  // namespace testsupport
