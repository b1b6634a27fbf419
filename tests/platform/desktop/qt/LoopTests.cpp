/*
 * Checks what the desktop does without a window of the program's design: local time, screen size,
 * trace lines and the taskbar button. The button is judged from outside, by the properties and
 * geometry the X server holds for its window.
 */
#include <ctime>
#include <optional>
#include <string>

#include "DisplayTest.h"
#include "XWindows.h"
#include "testsupport/ScopedEnvironment.h"

namespace desktop::qt::testing {
namespace {

using LoopTest = DisplayTest;

TEST_F(LoopTest, TheDateIsLocalAndTheScreenIsTheDisplays) {
    // Read before the desktop's clock, so the time shown can be later than this but not earlier.
    const std::time_t before = std::time(nullptr);
    const CivilTime shown = desktop->localTime();
    std::tm local{};
    localtime_r(&before, &local);
    // Equal unless a second boundary passed in between.
    CivilTime expected{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
    if (shown != expected) {
        // Going through localtime_r again carries the extra second: 10:59:59 becomes 11:00:00.
        const std::time_t after = before + 1;
        localtime_r(&after, &local);
        expected = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
    }
    EXPECT_EQ(shown, expected);
    // The test display must have exactly this size.
    EXPECT_EQ(desktop->screenSize(), (Size{1024, 768}));
}

TEST_F(LoopTest, RecordWritesToStandardErrorOnlyWhenTracing) {
    struct Case {
        const char* trace;
        std::string written;
    };
    // Only "1" turns tracing on. One desktop serves all four cases, so the variable must take
    // effect at each call and not just at construction.
    const Case cases[] = {{nullptr, ""}, {"0", ""}, {"yes", ""}, {"1", "tray add \"tip\"\n"}};
    testsupport::ScopedEnvironment environment;
    for (const Case& c : cases) {
        if (c.trace) {
            environment.set("VANTREL_TRACE", c.trace);
        } else {
            environment.unset("VANTREL_TRACE");
        }
        ::testing::internal::CaptureStderr();
        desktop->record("tray add \"tip\"");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written)
            << "VANTREL_TRACE=" << (c.trace ? c.trace : "(unset)");
    }
}

TEST_F(LoopTest, TaskbarButtonIsAWindowWithTitleAndIconThatComesAndGoes) {
    Image icon;
    icon.width = 32;
    icon.height = 32;
    icon.pixels.assign(32 * 32, 0xFFF0D000);
    desktop->showTaskbarButton("Vantrel", icon);
    QWidget* carrier = nullptr;
    waitUntil(
        [&] {
            carrier = topLevelNamed(QStringLiteral("vantrelTaskbarButton"));
            return carrier && carrier->windowHandle() && mapped(*carrier);
        },
        "the taskbar button's window mapped");
    // A wait that gives up only records a failure and goes on, so a missing window has to end the
    // test before it is used below.
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(windowProperty(*carrier, "WM_NAME").find("\"Vantrel\""), std::string::npos);
    const std::string iconProperty = windowProperty(*carrier, "_NET_WM_ICON");
    EXPECT_NE(iconProperty.find("Icon (32 x 32)"), std::string::npos)
        << "the taskbar shows the icon from _NET_WM_ICON: " << iconProperty.substr(0, 200);
    // This looks for an absence, so a window with no type property at all passes too.
    EXPECT_EQ(windowProperty(*carrier, "_NET_WM_WINDOW_TYPE").find("UTILITY"), std::string::npos)
        << "the taskbar lists only normal windows";
    EXPECT_NE(windowProperty(*carrier, "WM_HINTS").find("Iconic"), std::string::npos)
        << "shown minimised";
    const QRect place = serverGeometry(*carrier);
    EXPECT_FALSE(QRect(0, 0, 1024, 768).intersects(place)) << "never seen on the screen";

    // The same widget pointer is used after hiding and after the second show, so hiding must unmap
    // the window and keep the widget.
    desktop->hideTaskbarButton();
    waitUntil([&] { return !mapped(*carrier); }, "the taskbar button's window unmapped");
    desktop->showTaskbarButton("Vantrel", icon);
    waitUntil([&] { return mapped(*carrier); }, "the taskbar button's window mapped again");
}

}  // namespace
}  // namespace desktop::qt::testing
