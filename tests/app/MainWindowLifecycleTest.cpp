/*
 * Tests what the Close command does with the settings file: it writes one where none exists,
 * leaves the one it wrote alone on a second run, and reports a refused write without ending the
 * program. A close that succeeds stops the timer, a refused one does not.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MainWindowTest.h"
#include "desktop/Quote.h"

namespace {

using app_test::MainWindowTest;

constexpr const char* kWrittenSettings =
    "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=1\r\n";

class MainWindowCloseTest : public MainWindowTest {};

TEST_F(MainWindowCloseTest, TheFirstCloseWritesTheTimingsAndASecondRunLeavesThemAlone) {
    startDesktop("");
    // The object is evaluated before the argument, so createMainWindow has set app::Form1 by the
    // time Close1 is read from it.
    createMainWindow().Close1Click(app::Form1->Close1);
    EXPECT_EQ(settings(), kWrittenSettings);
    EXPECT_FALSE(app::Form1->Timer1->Enabled());

    // Both resets imitate a new process, while the settings file stays.
    vcl::testing::ResetApplication();
    app_test::ResetProgramState();
    // The text alone could not tell a rewrite with equal values from no write; the time stamp can.
    const auto written = std::filesystem::last_write_time(settingsPath());
    createMainWindow().Close1Click(app::Form1->Close1);
    EXPECT_EQ(settings(), kWrittenSettings);
    EXPECT_EQ(std::filesystem::last_write_time(settingsPath()), written);
}

TEST_F(MainWindowCloseTest, ASettingsFileDeletedMeanwhileGetsTheValuesReadAtStart) {
    // 0x20 is 32, 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and DateIcon=2 counts as true
    // and is written as 1. CheckTime is absent and gets 100.
    writeSettings("[Time]\nSplashTime=0x20\nShiftTime=70000\n[Options]\nDateIcon=2\n");
    startDesktop("");
    createMainWindow();
    std::filesystem::remove(settingsPath());
    app::Form1->Close1Click(app::Form1->Close1);
    EXPECT_EQ(settings(),
              "[Time]\r\nSplashTime=32\r\nCheckTime=100\r\nShiftTime=4464\r\n\r\n[Options]\r\n"
              "DateIcon=1\r\n");
}

TEST_F(MainWindowCloseTest, ARefusedWriteShowsTheErrorAndTheProgramGoesOn) {
    // The folder "gone" does not exist, which makes the write fail; each tray click takes one menu
    // choice and one answer from the script.
    vcl::Application.SetExeName(folder_.file("gone/VANTREL"));
    const std::string message = "Unable to write to " + folder_.file("gone/VANTREL.INI") + ".";
    startDesktop(
        "menu \"Close\"\n"
        "answer ok\n"
        "menu \"Close\"\n"
        "answer ok\n");
    createMainWindow();
    clickTrayIcon();
    clickTrayIcon();

    const std::string transcript = screen().transcript();
    const std::string box =
        "messagebox stop ok " + desktop::quote(message) + " caption \"Vantrel\"";
    const auto first = transcript.find(box);
    ASSERT_NE(first, std::string::npos) << transcript;
    EXPECT_NE(transcript.find(box, first + 1), std::string::npos) << "each Close meets it again";
    EXPECT_NE(app::Form1, nullptr);
    EXPECT_TRUE(app::Form1->Timer1->Enabled()) << "the timer keeps running";
    EXPECT_FALSE(vcl::Application.Terminated());
    EXPECT_EQ(screen().trayIcons().size(), 1u) << "the icon stays in the tray";
    EXPECT_FALSE(std::filesystem::exists(folder_.file("gone")));
}

}  // namespace
