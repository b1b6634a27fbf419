// The program's command line, which is answered before any display is looked for: the first
// thing a packager or a user tries.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::RunningProgram;
using testsupport::TempFolder;

// The status stays empty when the program has not exited within the wait, so comparing it with a
// number then fails instead of matching a made-up code.
struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Each call has its own folder, so one run's output never mixes with another's. The std::nullopt
// entries take the variables out of the program's environment, so a display in the tester's own
// session cannot change the result.
Answer RunWithoutDisplay(const std::vector<std::string>& arguments) {
    const TempFolder folder;
    Answer answer;
    {
        // The folder is declared before this block and the program inside it, so the program
        // object is gone before its output files are read, and the folder outlasts both.
        RunningProgram program(Launch{VANTREL_EXE,
                                      {{"DISPLAY", std::nullopt},
                                       {"WAYLAND_DISPLAY", std::nullopt},
                                       {"QT_QPA_PLATFORM", std::nullopt}},
                                      folder.file("out.txt"),
                                      arguments,
                                      folder.file("err.txt")});
        answer.status = program.waitForExit(std::chrono::seconds(30));
    }
    answer.out = ReadFile(folder.file("out.txt"));
    answer.err = ReadFile(folder.file("err.txt"));
    return answer;
}

// Shows that the environment of these tests really has no display.
TEST(VantrelCommandLine, WithoutArgumentsTheProgramWantsADisplay) {
    const Answer answer = RunWithoutDisplay({});
    // Status 1 means the arguments were fine but no display was found; a refused argument gives 2.
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.out, "");
    EXPECT_NE(answer.err.find("no display"), std::string::npos) << answer.err;
}

TEST(VantrelCommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const Answer help = RunWithoutDisplay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vantrel [--help | --version]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    const Answer version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0);
    // The literals join at compile time, so VANTREL_VERSION has to be a string literal itself.
    EXPECT_EQ(version.out, "vantrel " VANTREL_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(VantrelCommandLine, AnyOtherArgumentIsRefusedWithOneLineAndTheUsage) {
    // The usage comes from the program, so rewording the help needs no change here as long as
    // refusals print the same text.
    const std::string usage = RunWithoutDisplay({"--help"}).out;
    // The first argument decides the complaint: an unknown one is unrecognized whatever follows,
    // while after a known one the second is extra. So "plot.hgl --help" names plot.hgl, and
    // "--help plot.hgl" names it too, but as extra.
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
    } cases[] = {
        {{"--bogus"}, "vantrel: unrecognized argument '--bogus'"},
        {{"plot.hgl"}, "vantrel: unrecognized argument 'plot.hgl'"},
        {{"-"}, "vantrel: unrecognized argument '-'"},
        {{""}, "vantrel: unrecognized argument ''"},
        {{"--help", "plot.hgl"}, "vantrel: extra argument 'plot.hgl'"},
        {{"--version", "--help"}, "vantrel: extra argument '--help'"},
        {{"plot.hgl", "--help"}, "vantrel: unrecognized argument 'plot.hgl'"},
    };
    for (const auto& [arguments, complaint] : cases) {
        const Answer answer = RunWithoutDisplay(arguments);
        EXPECT_EQ(answer.status, 2) << complaint;
        EXPECT_EQ(answer.out, "") << complaint;
        // The whole of stderr is compared, so any additional line, such as a toolkit warning,
        // fails the case.
        EXPECT_EQ(answer.err, complaint + "\n" + usage);
    }
}

}  // namespace
}  // namespace vantrel_test
