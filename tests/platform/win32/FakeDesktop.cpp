/*
 * Implements the test desktop's recording calls and its refusals. A tray icon handed to the
 * program and the entry in trays share one FakeTray, so a test reads what the program did to the
 * icon and can fire its events. Message boxes are logged and answered from a queue.
 * InstalledFakeDesktop gives the fake to the desktop layer and keeps only a plain pointer to it.
 */
#include "FakeDesktop.h"

#include <stdexcept>

namespace testsupport {

namespace {

class FakeTrayIcon : public desktop::TrayIcon {
public:
    explicit FakeTrayIcon(std::shared_ptr<FakeTray> tray) : tray_(std::move(tray)) {}
    // The shared record outlives the icon, so a test can still read removed afterwards.
    ~FakeTrayIcon() override { tray_->removed = true; }

    void update(const desktop::Image& picture, std::string_view tip) override {
        tray_->picture = picture;
        tray_->tip = tip;
        ++tray_->updates;
    }

private:
    std::shared_ptr<FakeTray> tray_;
};

// Being noreturn, it lets the refusing functions with a result end without a return statement.
[[noreturn]] void notFaked(const char* what) {
    throw std::logic_error(std::string("the fake desktop has no ") + what);
}

}  // namespace

std::optional<desktop::TimerId> FakeDesktop::startTimer(std::chrono::milliseconds,
                                                        std::function<void()>) {
    notFaked("timers");
}

void FakeDesktop::stopTimer(desktop::TimerId) {
    notFaked("timers");
}

void FakeDesktop::run() {
    notFaked("loop");
}

std::unique_ptr<desktop::Window> FakeDesktop::createWindow(const desktop::WindowSpec&,
                                                           desktop::WindowEvents) {
    notFaked("windows");
}

std::unique_ptr<desktop::TrayIcon> FakeDesktop::addTrayIcon(const desktop::Image& picture,
                                                            std::string_view tip,
                                                            desktop::TrayEvents events) {
    // The first picture and tip are set directly, so updates stays 0 until the program changes the
    // icon.
    auto tray = std::make_shared<FakeTray>();
    tray->picture = picture;
    tray->tip = tip;
    tray->events = std::move(events);
    trays.push_back(tray);
    return std::make_unique<FakeTrayIcon>(tray);
}

std::optional<std::size_t> FakeDesktop::popupMenu(desktop::Point, desktop::MenuAlignment,
                                                  const std::vector<desktop::MenuEntry>&) {
    notFaked("menus");
}

desktop::MessageAnswer FakeDesktop::messageBox(std::string_view text, std::string_view caption,
                                               desktop::MessageIcon icon,
                                               desktop::MessageButtons buttons) {
    messageBoxes.push_back({std::string(text), std::string(caption), icon, buttons});
    // Answers are used up in order. With one queued answer and two boxes, the second box gets Ok.
    if (answers.empty()) {
        return desktop::MessageAnswer::Ok;
    }
    const desktop::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> FakeDesktop::openFiles(const desktop::OpenFileRequest&) {
    notFaked("file dialogs");
}

InstalledFakeDesktop::InstalledFakeDesktop() {
    auto fake = std::make_unique<FakeDesktop>();
    // The pointer must be taken before the move, which leaves fake empty. It is good until
    // uninstall.
    desktop_ = fake.get();
    desktop::install(std::move(fake));
}

InstalledFakeDesktop::~InstalledFakeDesktop() {
    desktop::uninstall();
}

}  // namespace testsupport
