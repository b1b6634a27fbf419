#pragma once

// A Qt desktop on the test display (see scripts/lib/display.sh), with bounded waits,
// screenshots and the means to act while a modal loop of the desktop runs.

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/qt/QtDesktop.h"

namespace desktop::qt::testing {

// Runs the desktop's loop until `done` holds; false (and a failure naming `what`) when it does
// not within the time given.
bool waitUntil(QtDesktop& desktop, const std::function<bool()>& done, const std::string& what,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

void moveMouse(QPoint to);
void click(QPoint at, int button = 1);

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool waitUntil(const std::function<bool()>& done, const std::string& what,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return testing::waitUntil(*desktop, done, what, timeout);
    }

    // Where the tray whose panel runs 24 pixels down from `panelTop` shows the first of the
    // program's icons, once it shows it there.
    QRect waitForIconInPanel(int panelTop = 0);

    // Saves the whole screen as NAME.png in the test output folder and returns it.
    QImage screenshot(const std::string& name);

    std::unique_ptr<QtDesktop> desktop;
};

// Calls `step` from a desktop timer while the test sits in a modal call, until it returns
// true. If the step has not finished, or a popup or dialog is still open, at the deadline, it
// fails the test and closes what is open, so that the modal call returns.
class WhileModal {
public:
    WhileModal(Desktop& desktop, std::function<bool()> step,
               std::chrono::milliseconds deadline = std::chrono::seconds(8));
    ~WhileModal();
    WhileModal(const WhileModal&) = delete;
    WhileModal& operator=(const WhileModal&) = delete;

    bool done() const { return done_; }
    int ticks() const { return ticks_; }

private:
    void tick();

    Desktop& desktop_;
    std::function<bool()> step_;
    std::chrono::steady_clock::time_point deadline_;
    TimerId timer_ = 0;
    bool done_ = false;
    int ticks_ = 0;
};

std::string outputFolder();

}  // namespace desktop::qt::testing
