#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "TempFolder.h"

namespace {

using program_test::ReadFile;
using program_test::TempFolder;

struct Outcome {
    int status = -1;
    std::string transcript;
};

class VantrelSimTest : public testing::Test {
protected:
    // Runs the simulator on the script with the executable and the Windows folder in the
    // test's folder and the printers in WIN.INI; standard error goes to a file of its own.
    Outcome run(const std::string& script, const std::string& extra = "") {
        folder_.write("script.txt", script);
        const std::string command = "timeout 60 " + std::string(VANTREL_SIM) + " --exe " + exe() +
                                    " --windows-dir " + folder_.file("windows") +
                                    " --printers file --script " + folder_.file("script.txt") +
                                    " " + extra + " 2>" + folder_.file("stderr.txt");
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        Outcome outcome;
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
            outcome.transcript.append(buffer, got);
        }
        const int status = ::pclose(pipe.release());
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }
    std::string exe() const { return folder_.file("bin/VANTREL"); }
    std::string settings() const { return ReadFile(folder_.file("bin/VANTREL.INI")); }
    std::string errors() const { return ReadFile(folder_.file("stderr.txt")); }

    void SetUp() override {
        folder_.write("bin/.keep", "");
        folder_.write("windows/win.ini",
                      "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n[Devices]\r\nLaser=HPPCL,LPT1:\r\n"
                      "Plotter=HPGL,COM1:\r\n");
    }

    TempFolder folder_;
};

constexpr const char* kFirstRun =
    "cursor 1000 760\n"
    "tray click left\n"
    "menu \"Plotter\"\n"
    "tray click right\n"
    "menu \"Close\"\n";

constexpr const char* kSettingsAfterClose =
    "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=1\r\n";

TEST_F(VantrelSimTest, AFirstRunChoosesAPrinterAndClosingWritesTheSettings) {
    const Outcome outcome = run(kFirstRun);
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_EQ(outcome.transcript,
              "tray add hwnd=2 id=0 flags=1 icon=- tip=\"\" -> 1\n"
              "tray modify hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
              "taskbar show \"Vantrel\"\n"
              "window Form1 show 323,284 378x199 \"Form1\"\n"
              "> cursor 1000 760\n"
              "> tray click left\n"
              "menu at 1000,760 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | "
              "\"Fix HPGL\" | - | [x] \"Laser\" | \"Plotter\" | \"\"\n"
              "> menu \"Plotter\"\n"
              "broadcast WM_WININICHANGE \"windows\"\n"
              "> tray click right\n"
              "menu at 1000,760 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | "
              "\"Fix HPGL\" | - | \"Laser\" | [x] \"Plotter\" | \"\"\n"
              "> menu \"Close\"\n"
              "tray delete hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
              "exit 0\n");
    EXPECT_EQ(settings(), kSettingsAfterClose);
    EXPECT_NE(ReadFile(folder_.file("windows/win.ini")).find("\r\ndevice=Plotter,HPGL,COM1:\r\n"),
              std::string::npos);

    const Outcome second = run("tray click left\nmenu \"Close\"\n");
    EXPECT_EQ(second.status, 0) << errors();
    EXPECT_EQ(settings(), kSettingsAfterClose) << "a second run leaves the file as it was";
}

TEST_F(VantrelSimTest, EndsWithExitCodeZeroWhenTheTrayCannotBeReached) {
    const Outcome outcome = run("", "--no-thunks");
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_EQ(outcome.transcript, "exit 0\n");
}

TEST_F(VantrelSimTest, AScriptLineThatCannotBeCarriedOutEndsWithStatusThree) {
    const Outcome outcome = run("cursor 5 5\nmenu \"Close\"\n");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(errors().find("script line 2"), std::string::npos) << errors();
    EXPECT_EQ(outcome.transcript.find("exit "), std::string::npos);
}

}  // namespace
