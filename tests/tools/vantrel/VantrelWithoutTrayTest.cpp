// The program on an X server of the test's own where no tray runs yet, and on a session bus
// without a StatusNotifier host: after 10 s it says once on standard error why its icon
// cannot be shown, goes on, and shows the icon as soon as a tray starts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ProgramCopy.h"
#include "XScreen.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::RunningProgram;
using testsupport::TempFolder;

TEST(VantrelWithoutTray, SaysOnceAfterTenSecondsWhyItsIconIsMissingAndShowsItWhenATrayStarts) {
    if (!std::getenv("VANTREL_DISPLAY_READY")) {
        GTEST_SKIP() << "no test display: VANTREL_DISPLAY_READY is not set; the X tools and the "
                        "session bus of this test are not expected here (scripts/test starts "
                        "them)";
    }
    testsupport::PrivateDisplay display;
    // A login of its own: a program on the tests' shared bus would hand over to another.
    testsupport::PrivateBus session;
    TempFolder folder;
    const std::string executable = CopyProgramInto(folder, kStillSettings);
    const auto started = std::chrono::steady_clock::now();
    RunningProgram program(Launch{executable,
                                  {{"DISPLAY", display.name()},
                                   {"DBUS_SESSION_BUS_ADDRESS", session.address()},
                                   {"VANTREL_WINDIR", folder.file("windows")},
                                   {"VANTREL_PRINTERS", "file"},
                                   {"VANTREL_TRACE", std::nullopt}},
                                  folder.file("output.txt"),
                                  {},
                                  folder.file("errors.txt")});
    const auto errors = [&] { return ReadFile(folder.file("errors.txt")); };

    ASSERT_TRUE(waitUntil([&] { return errors().find('\n') != std::string::npos; },
                          "the line about the missing tray", std::chrono::seconds(20)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "the line came before the tray had 10 s to appear";
    EXPECT_EQ(errors(),
              "vantrel: the tray icon cannot be shown: no StatusNotifier host on the session bus "
              "and no XEmbed tray on display " +
                  display.name() + "; it appears when a tray starts\n");
    EXPECT_TRUE(program.running());

    ASSERT_TRUE(display.startTray()) << "trayer did not start";
    testsupport::ScopedEnvironment environment;
    environment.set("DISPLAY", display.name());
    EXPECT_TRUE(waitForWindow(
        program.pid(), [](const XWindow& w) { return w.embedded && w.viewable; },
        "the icon in the tray that started late"));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(errors().find('\n'), errors().size() - 1) << "the line is written once: " << errors();
}

}  // namespace
}  // namespace vantrel_test
