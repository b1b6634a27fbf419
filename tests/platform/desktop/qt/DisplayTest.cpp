/*
 * Supplies the Qt desktop tests with a desktop for each test, real mouse input, screenshots and
 * waits that end at a deadline. Input travels through the X server, so the program notices it only
 * when its event loop runs next; waitUntil() runs that loop from the test. While a modal call
 * blocks the test, WhileModal takes over and acts from a timer inside the modal loop.
 */
#include "DisplayTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Commands.h"
#include "XWindows.h"

namespace desktop::qt::testing {

std::string outputFolder() {
    const char* folder = std::getenv("VANTREL_TEST_OUTPUT");
    // An empty variable counts as unset, and the build folder is used instead.
    std::string path = folder && *folder ? folder : VANTREL_QT_TEST_BUILD_DIR;
    std::filesystem::create_directories(path);
    return path;
}

void DisplayTest::SetUp() {
    const char* display = std::getenv("DISPLAY");
    // Skipping leaves the desktop null and the test body out, but TearDown() still runs, where
    // resetting a null pointer does nothing.
    if (!display || !*display) {
        GTEST_SKIP() << "DISPLAY is not set: these tests need an X display with a tray host "
                        "(scripts/test starts one)";
    }
    desktop = std::make_unique<QtDesktop>("vantrel-qt-tests");
}

void DisplayTest::TearDown() {
    desktop.reset();
}

bool waitUntil(QtDesktop& desktop, const std::function<bool()>& done, const std::string& what,
               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Events are handled before the condition is tested, and the condition before the clock,
        // so a result that arrives in the last round still counts.
        desktop.processPending();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "gave up waiting after " << timeout.count() << " ms: " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QRect DisplayTest::waitForIconInPanel(int panelTop) {
    QRect place;
    waitUntil(
        [&] {
            const std::vector<QWidget*> icons = shownTrayIcons();
            if (icons.empty()) {
                return false;
            }
            place = serverGeometry(*icons.front());
            // QRect's bottom() is the last row inside, so an icon filling a panel at 0 covers rows
            // 0 to 23 and passes. After a timeout the last place seen is returned, or a null
            // rectangle if no icon showed.
            return place.top() >= panelTop && place.bottom() < panelTop + 24;
        },
        "the tray's panel shows the icon");
    return place;
}

QImage DisplayTest::screenshot(const std::string& name) {
    // Qt paints what is pending and waits until the X server has handled it, so the screen
    // shows it when it is read.
    desktop->processPending();
    QGuiApplication::sync();
    const std::string path = outputFolder() + "/" + name + ".png";
    runOrFail({"import", "-window", "root", path});
    QImage image(QString::fromStdString(path));
    EXPECT_FALSE(image.isNull()) << "no screenshot in " << path;
    return image;
}

void moveMouse(QPoint to) {
    runOrFail({"xdotool", "mousemove", std::to_string(to.x()), std::to_string(to.y())});
}

void click(QPoint at, int button) {
    moveMouse(at);
    runOrFail({"xdotool", "click", std::to_string(button)});
}

WhileModal::WhileModal(Desktop& desktop, std::function<bool()> step,
                       std::chrono::milliseconds deadline)
    : desktop_(desktop),
      step_(std::move(step)),
      deadline_(std::chrono::steady_clock::now() + deadline) {
    timer_ = desktop_.startTimer(std::chrono::milliseconds(50), [this] { tick(); }).value();
}

WhileModal::~WhileModal() {
    // The timer's callback points to this object and must not fire after it is gone.
    desktop_.stopTimer(timer_);
}

void WhileModal::tick() {
    ++ticks_;
    if (std::chrono::steady_clock::now() >= deadline_) {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* modal = QApplication::activeModalWidget();
        if (!done_ || popup || modal) {
            ADD_FAILURE() << "the modal call did not end in time; closing what is open";
        }
        // The step is not called again after the deadline, but the ticks go on. If closing one
        // popup or dialog uncovers another, a later tick closes that too.
        done_ = true;
        // A menu may refuse a close, never a hide.
        if (popup) {
            popup->hide();
        }
        if (modal) {
            modal->close();
        }
        return;
    }
    if (!done_) {
        done_ = step_();
    }
}

}  // namespace desktop::qt::testing
