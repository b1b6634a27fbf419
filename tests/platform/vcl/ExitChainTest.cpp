/*
 * Checks the chain of exit procedures that starts at ExitProc, and how Halt runs it before ending
 * the process. A procedure is taken out of ExitProc when it runs, so the chain goes on only if it
 * puts back the one it displaced. The procedures here log into calls, or print when they run in a
 * child process.
 */
#include "vcl/System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "testsupport/FakeDesktop.h"

namespace vcl::test {
namespace {

std::string calls;
TExitProc displacedByFirst = nullptr;
TExitProc displacedBySecond = nullptr;

void first() {
    calls += "first ";
    ExitProc = displacedByFirst;
}

void second() {
    calls += "second ";
    ExitProc = displacedBySecond;
}

void stopsTheChain() {
    calls += "stops ";
}

void installBoth() {
    // Each slot must be saved before ExitProc is overwritten: the first keeps whatever was there,
    // the second keeps first.
    displacedByFirst = ExitProc;
    ExitProc = first;
    displacedBySecond = ExitProc;
    ExitProc = second;
}

class ExitChain : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // ExitProc is shared by the whole process, so it is reset on both sides of a test.
        ExitProc = nullptr;
    }
    void TearDown() override { ExitProc = nullptr; }
};

TEST_F(ExitChain, RunsTheLastInstalledFirstAndFollowsWhatEachPutsBack) {
    ExitProc = stopsTheChain;
    installBoth();
    RunExitChain();
    EXPECT_EQ(calls, "second first stops ");
    EXPECT_EQ(ExitProc, nullptr);

    calls.clear();
    RunExitChain();
    EXPECT_EQ(calls, "");
}

TEST_F(ExitChain, AProcedureThatPutsNothingBackEndsTheChain) {
    ExitProc = first;
    displacedByFirst = nullptr;
    displacedBySecond = stopsTheChain;
    ExitProc = second;
    // second puts back stopsTheChain, which puts back nothing: first never runs.
    RunExitChain();
    EXPECT_EQ(calls, "second stops ");
}

void reportAndExit() {
    std::fprintf(stderr, "chain ran with code %d\n", ExitCode);
    ExitProc = displacedByFirst;
}

TEST_F(ExitChain, HaltRunsTheChainAndEndsWithItsCode) {
    // The block runs in a child process, so Halt does not end the test run. Only the child's exit
    // code and stderr come back, hence the printing.
    EXPECT_EXIT(
        {
            displacedByFirst = nullptr;
            ExitProc = reportAndExit;
            Halt(3);
        },
        ::testing::ExitedWithCode(3), "chain ran with code 3");
    EXPECT_EXIT(Halt(0), ::testing::ExitedWithCode(0), "");
}

void reportDesktop(const char* when) {
    std::fprintf(stderr, "%s: desktop %s; ", when, desktop::installed() ? "installed" : "gone");
}

// A desktop on a real screen cannot be taken apart by the static destructors, after the
// screen's library has lost its own statics.
TEST_F(ExitChain, HaltUninstallsTheDesktopAfterTheChainAndBeforeTheProcessEnds) {
    // The atexit handler reports after the chain has run. The pattern is anchored at both ends,
    // which fixes the order of the two reports and rules out further output.
    EXPECT_EXIT(
        {
            desktop::install(std::make_unique<testsupport::FakeDesktop>());
            std::atexit([] { reportDesktop("at exit"); });
            ExitProc = [] { reportDesktop("in the chain"); };
            Halt(2);
        },
        ::testing::ExitedWithCode(2), "^in the chain: desktop installed; at exit: desktop gone; $");
}

}  // namespace
}  // namespace vcl::test
