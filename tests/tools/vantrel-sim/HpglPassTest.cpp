// The HPGL files window's pass in the real program: files chosen in the dialog and processed,
// a read-only one refused, and the pass killed before each of its system calls and at random
// moments, which must never leave a chosen name without its whole original or rewrite.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CommandRun.h"
#include "ReferenceRewrite.h"
#include "testsupport/SpawnArguments.h"
#include "testsupport/SystemCallKill.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

std::string LongPlot() {
    std::string plot = "IN;";
    while (plot.size() < 400000) {
        plot += "PD" + hpgl::test::Numbers(1, 1500) + ";PU;\n";
    }
    return plot;
}

class HpglPass : public testing::Test {
protected:
    void SetUp() override {
        folder_.write("bin/.keep", "");
        folder_.write(
            "windows/win.ini",
            "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n[Devices]\r\nLaser=HPPCL,LPT1:\r\n");
        plot_ = LongPlot();
        fixed_ = hpgl::test::RewriteByStep(plot_);
        resetPlots();
    }

    // Chooses both plots in the window and processes them, then `rest`.
    std::string script(const std::string& rest) const {
        return "tray click left\nmenu \"Fix HPGL\"\nclick Form2.SelectBtn\nfiles \"" + plot("a") +
               "\" \"" + plot("b") + "\"\nclick Form2.ProcessBtn\n" + rest;
    }
    std::string plot(const std::string& name) const {
        return folder_.file("plots/" + name + ".hgl");
    }
    void resetPlots() {
        folder_.write("plots/a.hgl", plot_);
        folder_.write("plots/b.hgl", plot_);
    }

    std::vector<std::string> arguments(const std::string& script) {
        folder_.write("script.txt", script);
        return {VANTREL_SIM,
                "--exe",
                folder_.file("bin/VANTREL"),
                "--windows-dir",
                folder_.file("windows"),
                "--printers",
                "file",
                "--script",
                folder_.file("script.txt")};
    }

    // Runs the simulator to its end.
    Outcome run(const std::string& script) {
        std::string command = "timeout 60";
        for (const std::string& argument : arguments(script)) {
            command += " " + Quoted(argument);
        }
        return RunToEnd(command);
    }

    // Each chosen name holds the original or the whole rewrite; returns how many the rewrite.
    int expectEachPlotWhole(const std::string& when) const {
        int rewritten = 0;
        for (const char* name : {"a", "b"}) {
            const std::string now = ReadFile(plot(name));
            EXPECT_TRUE(now == plot_ || now == fixed_)
                << when << ": " << name << ".hgl holds " << now.size() << " bytes";
            rewritten += now == fixed_ ? 1 : 0;
        }
        return rewritten;
    }

    testsupport::TempFolder folder_;
    std::string plot_;
    std::string fixed_;
};

TEST_F(HpglPass, RewritesTheChosenFilesAndRefusesAReadOnlyOne) {
    ASSERT_EQ(::chmod(plot("b").c_str(), 0444), 0);
    const auto [status, transcript] = run(script("answer ok\nclose Form2\n"));
    EXPECT_EQ(status, 0);
    EXPECT_NE(transcript.find("> click Form2.ProcessBtn\n"
                              "text Form2.ProcessFile \"a.hgl\"\n"
                              "text Form2.ProcessFile \"\"\n"
                              "text Form2.Label2 \"DONE!\"\n"
                              "text Form2.ProcessFile \"b.hgl\"\n"
                              "messagebox stop ok \"File access denied.\" caption \"Vantrel\"\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(ReadFile(plot("a")), fixed_);
    EXPECT_EQ(ReadFile(plot("b")), plot_);
    EXPECT_FALSE(fs::exists(folder_.file("plots/a.~gl")));
    EXPECT_FALSE(fs::exists(folder_.file("plots/b.~gl")));
}

// Killed before each system call from the pass's first on, the first run before its first,
// the second before its second and so on until a run gets through; what a killed pass left
// behind does not keep the next from rewriting both.
TEST_F(HpglPass, KilledBeforeAnySystemCallLeavesEachChosenFileWhole) {
    const std::vector<std::string> words = arguments(script("tray click left\nmenu \"Close\"\n"));
    const auto simulator = [&] { testsupport::ExecQuietly(words); };
    const std::string first = plot("a");
    const auto passStarts = [&](const testsupport::SystemCall& call) {
        return call.number == SYS_openat && call.text(1) == first;
    };
    int kills = 0;
    const int status = testsupport::KillAtEachSystemCall(simulator, passStarts, [&](int call) {
        ++kills;
        expectEachPlotWhole("killed before call " + std::to_string(call));
        resetPlots();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(expectEachPlotWhole("after the kills"), 2);
    EXPECT_GT(kills, 20) << "two passes make more system calls than that";
}

// The kills fall anywhere in a run, as long as a whole run takes on this machine and build.
TEST_F(HpglPass, KilledAtRandomMomentsLeavesEachChosenFileWhole) {
    const std::vector<std::string> words = arguments(script("tray click left\nmenu \"Close\"\n"));
    const std::vector<char*> argv = testsupport::PointersTo(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto runUntil = [&](std::optional<std::chrono::microseconds> kill) {
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        if (kill) {
            std::this_thread::sleep_for(*kill);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
    };
    const auto begun = std::chrono::steady_clock::now();
    runUntil(std::nullopt);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begun);
    EXPECT_EQ(expectEachPlotWhole("not killed"), 2);
    resetPlots();

    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count());
    int rewritten = 0;
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        runUntil(std::chrono::microseconds(moment(random)));
        rewritten += expectEachPlotWhole("round " + std::to_string(round));
        resetPlots();
    }
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(rewritten, 0) << "no kill came late enough to see a rewritten file";
}

}  // namespace
