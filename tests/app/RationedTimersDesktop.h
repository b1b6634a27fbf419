/*
 * Wraps a headless desktop and passes every call to it unchanged, apart from timer starts, which
 * are checked against a fixed allowance first. Handlers, windows, menus and timer ids therefore
 * all belong to the one wrapped desktop, and its loop runs behind run() and processPending(). The
 * only state added here is the count of starts left, which goes down and is never refilled.
 */
#pragma once

// A headless desktop that grants only so many timer starts over the whole run, however many
// of the timers have stopped since. The headless timer limit counts timers that run at once,
// so it cannot refuse the restart that an interval change makes; this one can.

#include <cstddef>
#include <memory>
#include <utility>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace app_test {

class RationedTimersDesktop final : public desktop::Desktop {
public:
    // Takes ownership of the screen, which must not be null because the calls below use it
    // unchecked. There is no accessor for it, so a caller that still needs the headless desktop
    // itself has to keep a pointer from before the move, good only while this object lives.
    RationedTimersDesktop(std::unique_ptr<desktop::headless::HeadlessDesktop> screen,
                          std::size_t starts)
        : screen_(std::move(screen)), startsLeft_(starts) {}

    std::chrono::milliseconds now() const override { return screen_->now(); }
    desktop::CivilTime localTime() const override { return screen_->localTime(); }

    std::optional<desktop::TimerId> startTimer(std::chrono::milliseconds interval,
                                               std::function<void()> tick) override {
        // With starts = 2, a start, a stop and a second start succeed; a third start gets nullopt
        // even if no timer is running by then. The wrapped desktop does not hear of the refused
        // start, and tick is dropped uncalled.
        if (startsLeft_ == 0) {
            return std::nullopt;
        }
        // Counted before the call, so a start that the wrapped desktop itself refuses uses up one
        // of the allowance too. The zero check above keeps this unsigned count from wrapping
        // round.
        --startsLeft_;
        return screen_->startTimer(interval, std::move(tick));
    }
    // Gives no start back: stopping a timer and starting it again costs one more. The id is the
    // wrapped desktop's own, so it needs no translation.
    void stopTimer(desktop::TimerId id) override { screen_->stopTimer(id); }

    void setWakeHandler(std::function<void()> wake) override {
        screen_->setWakeHandler(std::move(wake));
    }
    void requestWake() override { screen_->requestWake(); }
    void setEndSessionHandler(std::function<bool()> query) override {
        screen_->setEndSessionHandler(std::move(query));
    }
    void setReopenHandler(std::function<void()> reopen) override {
        screen_->setReopenHandler(std::move(reopen));
    }

    void run() override { screen_->run(); }
    void quit() override { screen_->quit(); }
    void processPending() override { screen_->processPending(); }

    std::unique_ptr<desktop::Window> createWindow(const desktop::WindowSpec& spec,
                                                  desktop::WindowEvents events) override {
        return screen_->createWindow(spec, std::move(events));
    }
    std::unique_ptr<desktop::TrayIcon> addTrayIcon(const desktop::Image& picture,
                                                   std::string_view tip,
                                                   desktop::TrayEvents events) override {
        return screen_->addTrayIcon(picture, tip, std::move(events));
    }

    void showTaskbarButton(std::string_view title, const desktop::Image& icon) override {
        screen_->showTaskbarButton(title, icon);
    }
    void hideTaskbarButton() override { screen_->hideTaskbarButton(); }

    std::optional<std::size_t> popupMenu(desktop::Point at, desktop::MenuAlignment alignment,
                                         const std::vector<desktop::MenuEntry>& entries) override {
        return screen_->popupMenu(at, alignment, entries);
    }
    desktop::MessageAnswer messageBox(std::string_view text, std::string_view caption,
                                      desktop::MessageIcon icon,
                                      desktop::MessageButtons buttons) override {
        return screen_->messageBox(text, caption, icon, buttons);
    }
    std::vector<std::string> openFiles(const desktop::OpenFileRequest& request) override {
        return screen_->openFiles(request);
    }

    desktop::Point cursorPosition() const override { return screen_->cursorPosition(); }
    desktop::Size screenSize() const override { return screen_->screenSize(); }

    void record(std::string_view line) override { screen_->record(line); }

private:
    std::unique_ptr<desktop::headless::HeadlessDesktop> screen_;
    // Starts still to be granted, not timers running; 0 refuses every later start.
    std::size_t startsLeft_;
};

}  // namespace app_test
