/*
 * Runs the tray probe as a separate process and checks what it prints and how it ends, on a
 * display with a tray and on one without. Two tests run it to its end through a shell that joins
 * both output streams, so one string holds anything it said. The test between them keeps two
 * probes running at once, with their streams in files, and polls those files to learn how far each
 * has got.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Commands.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace desktop::qt::testing {
namespace {

// The word after the script of "sh -c" becomes $0, so the probe's path needs no quoting inside the
// script. "2>&1" puts Qt's warnings into the output that is compared, and exec lets the probe take
// the shell's place, so the exit status is its own.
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

// Looks for the newline and not just for some text, so a line written halfway does not count.
bool hasLine(const std::string& path) {
    return testsupport::ReadFile(path).find('\n') != std::string::npos;
}

// Bounded: false when `path` has no line within the time given.
bool waitForLine(const std::string& path, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!hasLine(path)) {
        // The file is read before the clock, so a line that is already there counts even with a
        // timeout of zero.
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The line about a missing tray is due once the icon has waited some seconds. A second probe,
// started after the first asked for its icon, on a display without a tray, says when that
// time is over for both: the one with a tray has said nothing by then.
TEST(QuietDesktopTest, SaysNothingWithATrayOnceTheWaitForATrayIsOver) {
    if (!std::getenv("VANTREL_DISPLAY_READY")) {
        GTEST_SKIP() << "no test display: VANTREL_DISPLAY_READY is not set (scripts/test "
                        "starts one)";
    }
    const testsupport::TempFolder folder;
    // Each stream gets its own file: with "--stay" the probe prints "icon asked for" on standard
    // output, which must not be taken for a warning.
    const auto probe = [&](const std::string& name, const std::string& display) {
        return std::make_unique<testsupport::RunningProgram>(
            testsupport::Launch{VANTREL_QT_TRAY_PROBE,
                                {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}},
                                folder.file(name + "-output.txt"),
                                {"--stay"},
                                folder.file(name + "-errors.txt")});
    };
    const auto withTray = probe("tray", std::getenv("DISPLAY"));
    ASSERT_TRUE(waitForLine(folder.file("tray-output.txt"), std::chrono::seconds(10)))
        << "the probe with a tray did not ask for its icon";
    const testsupport::PrivateDisplay bare;
    const auto withoutTray = probe("bare", bare.name());
    ASSERT_TRUE(waitForLine(folder.file("bare-errors.txt"), std::chrono::seconds(30)))
        << "the probe without a tray never said so";
    EXPECT_EQ(testsupport::ReadFile(folder.file("tray-errors.txt")), "");
    // A probe that had died early would leave an empty error file too, so the silence counts only
    // while it still runs.
    EXPECT_TRUE(withTray->running());
}

TEST(QuietDesktopTest, RunsAndSaysNothingWhereThereIsNoTray) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "DISPLAY is not set: the X tools of these tests are not expected here "
                        "(scripts/test starts a display)";
    }
    // No tray is started on this server. The probe quits after 300 milliseconds, before the line
    // about a missing tray is due, so the output must be empty here too.
    const testsupport::PrivateDisplay bare;
    const CommandResult result = runProbeOn(bare.name());
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace desktop::qt::testing
