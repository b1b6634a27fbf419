/*
 * Runs the tray probe as a separate process, once on the display with a tray and once on a bare
 * private one, and expects it to end by itself with status 0 and no output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "testsupport/PrivateServices.h"

namespace desktop::qt::testing {
namespace {

// The shell gets the probe's path as $0 and joins standard error to standard output, so Qt's
// warnings land in `output`. With exec the probe replaces the shell, and the exit status is its
// own.
CommandResult runProbeOn(const std::string& display) {
    return runCommand({"env", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "sh", "-c",
                       "exec \"$0\" 2>&1", VANTREL_QT_TRAY_PROBE},
                      std::chrono::seconds(20));
}

TEST(QuietDesktopTest, SaysNothingWithATray) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        GTEST_SKIP() << "DISPLAY is not set: this test needs an X display with a tray host "
                        "(scripts/test starts one)";
    }
    const CommandResult result = runProbeOn(display);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

TEST(QuietDesktopTest, RunsAndSaysNothingWhereThereIsNoTray) {
    // Only the variable's presence matters here, since the probe runs on the private display.
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "DISPLAY is not set: the X tools of these tests are not expected here "
                        "(scripts/test starts a display)";
    }
    const testsupport::PrivateDisplay bare;
    const CommandResult result = runProbeOn(bare.name());
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace desktop::qt::testing
