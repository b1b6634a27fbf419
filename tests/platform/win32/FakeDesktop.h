#pragma once

// A desktop for the platform's tests that records what it is asked and answers what a test
// tells it to. What these tests never ask of a screen (windows, timers, menus, dialogs) it
// refuses with an exception.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace testsupport {

struct FakeTray {
    desktop::Image picture;
    std::string tip;
    desktop::TrayEvents events;
    bool removed = false;
    int updates = 0;
};

struct AskedMessageBox {
    std::string text;
    std::string caption;
    desktop::MessageIcon icon;
    desktop::MessageButtons buttons;
};

class FakeDesktop : public desktop::Desktop {
public:
    std::vector<std::string> records;
    int wakeRequests = 0;
    desktop::Point cursor;
    std::deque<desktop::MessageAnswer> answers;  // empty: every box is answered Ok
    std::vector<AskedMessageBox> messageBoxes;
    // Shared with the tray icons handed out, which outlive nothing but may be kept by tests.
    std::vector<std::shared_ptr<FakeTray>> trays;

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(0); }
    desktop::CivilTime localTime() const override { return {}; }
    std::optional<desktop::TimerId> startTimer(std::chrono::milliseconds,
                                               std::function<void()>) override;
    void stopTimer(desktop::TimerId) override;
    void setWakeHandler(std::function<void()>) override {}
    void requestWake() override { ++wakeRequests; }
    void setEndSessionHandler(std::function<bool()>) override {}
    void run() override;
    void quit() override {}
    void processPending() override {}
    std::unique_ptr<desktop::Window> createWindow(const desktop::WindowSpec&,
                                                  desktop::WindowEvents) override;
    std::unique_ptr<desktop::TrayIcon> addTrayIcon(const desktop::Image& picture,
                                                   std::string_view tip,
                                                   desktop::TrayEvents events) override;
    void showTaskbarButton(std::string_view, const desktop::Image&) override {}
    void hideTaskbarButton() override {}
    std::optional<std::size_t> popupMenu(desktop::Point, desktop::MenuAlignment,
                                         const std::vector<desktop::MenuEntry>&) override;
    desktop::MessageAnswer messageBox(std::string_view text, std::string_view caption,
                                      desktop::MessageIcon icon,
                                      desktop::MessageButtons buttons) override;
    std::vector<std::string> openFiles(const desktop::OpenFileRequest&) override;
    desktop::Point cursorPosition() const override { return cursor; }
    desktop::Size screenSize() const override { return {1024, 768}; }
    void record(std::string_view line) override { records.emplace_back(line); }
};

// Installs a FakeDesktop for the test's lifetime and takes it away again.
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
