/*
 * Runs the hpglfix program as a child process and checks how it ended, what it wrote to standard
 * output and what it complained of on standard error. Short inputs have their expected output
 * spelled out, while the megabyte streams of LongStream are compared with what HpglRewriter gives
 * in this process, through RewriteByStep. Exit status 0 stands for success, 1 for a failed read or
 * write and 2 for wrong arguments.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "hpgl/HpglRewriter.h"
#include "testsupport/TempFolder.h"

namespace hpglfix::test {
namespace {

Outcome RunHpglfix(const Invocation& invocation) {
    return Run(HPGLFIX_PATH, invocation);
}

// Both ends are included and no comma trails, so callers add the separators: Numbers(1, 3) gives
// "1,2,3", with one comma fewer than numbers. It is empty when `first` exceeds `last`.
std::string Numbers(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        text += (n == first ? "" : ",") + std::to_string(n);
    }
    return text;
}

// The result is just what the steps return, one byte fed at a time, so it cannot depend on how the
// program splits its reads.
std::string RewriteByStep(const std::string& input) {
    hpgl::HpglRewriter rewriter;
    rewriter.Start();
    std::string output;
    for (const char c : input) {
        output += rewriter.Step(c);
    }
    return output;
}

// A status counts only with `exited`, since for a child ended by a signal it is the signal's
// number. Anything on standard error, even a mere warning, fails the test.
void ExpectSuccess(const Outcome& outcome) {
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

TEST(Hpglfix, ShortListPassesUnchangedWithOrWithoutDash) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}, {"--", "-"}}) {
        const Outcome outcome = RunHpglfix({.args = args, .input = "PD1,2;"});
        ExpectSuccess(outcome);
        EXPECT_EQ(outcome.out, "PD1,2;");
    }
}

TEST(Hpglfix, CutsTheThousandthAndTwoThousandthCommas) {
    const Outcome outcome = RunHpglfix({.input = "PD" + Numbers(1, 2001) + ";"});
    ExpectSuccess(outcome);
    // The 2001 numbers are joined by 2000 commas. The 1000th stands after 1000 and the 2000th
    // after 2000, and each is replaced by PUPD rather than kept beside it.
    EXPECT_EQ(outcome.out,
              "PD" + Numbers(1, 1000) + "PUPD" + Numbers(1001, 2000) + "PUPD" + "2001;");
}

TEST(Hpglfix, EveryByteValueComesThrough) {
    std::string input;
    for (int round = 0; round < 3; ++round) {
        // The values ascend, so P is never followed by D and the bytes must come back as they went
        // in, NUL and those above 127 included.
        for (int value = 0; value < 256; ++value) {
            input += static_cast<char>(value);
        }
    }
    const Outcome outcome = RunHpglfix({.input = input});
    ExpectSuccess(outcome);
    EXPECT_EQ(outcome.out, input);
}

// A Ctrl-Z is an ordinary byte of the stream: it does not end the input, and inside a list
// it leaves the list open.
TEST(Hpglfix, CtrlZGoesThroughTheRewriter) {
    // The first run holds 499 commas and the one after the Ctrl-Z is the 500th. The 500th of the
    // second run, between 1000 and 1001, is thus the 1000th of the list, provided the Ctrl-Z did
    // not reset the count.
    const std::string input = "PD" + Numbers(1, 500) + "\x1a," + Numbers(501, 1001) + "\x1a";
    const Outcome outcome = RunHpglfix({.input = input});
    ExpectSuccess(outcome);
    EXPECT_EQ(outcome.out, "PD" + Numbers(1, 500) + "\x1a," + Numbers(501, 1000) + "PUPD1001\x1a");
}

std::string LongStream() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 9999);
    std::uniform_int_distribution<int> pairs(1, 1800);
    std::string input;
    while (input.size() < 3 * 1024 * 1024) {
        input += "PU" + std::to_string(coordinate(random)) + ",0;pd";
        // With the closing 0,0 a list has 2 * pairs + 1 commas: 499 pairs give 999 and stay below
        // the limit, 500 give 1001, and 1800 give 3601, enough for three cuts.
        for (int pair = pairs(random); pair > 0; --pair) {
            input += std::to_string(coordinate(random)) + "," + std::to_string(coordinate(random)) +
                     (pair % 9 == 0 ? ",\r\n" : ",");
        }
        input += "0,0;";
    }
    return input;
}

TEST(Hpglfix, LongStreamMatchesTheRewriterAcrossBufferBorders) {
    const std::string input = LongStream();
    const Outcome outcome = RunHpglfix({.input = input});
    ExpectSuccess(outcome);
    const std::string expected = RewriteByStep(input);
    // Without a cut in the stream, a program that merely copied its input would pass too.
    ASSERT_NE(expected, input);
    // EXPECT_EQ would print both strings of megabytes on a mismatch.
    EXPECT_TRUE(outcome.out == expected)
        << "output of " << outcome.out.size() << " bytes differs from the " << expected.size()
        << " expected";
}

// A file is read at places of its own, yet as a stream: from where its offset lies, which is
// left at its end for whatever reads the file next.
TEST(Hpglfix, AFileOnStandardInputIsReadFromItsOffsetAndLeftAtItsEnd) {
    const std::string input = LongStream();
    const testsupport::TempFolder folder;
    const int file = ::open(folder.write("plot.hgl", input).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0) << std::strerror(errno);
    // An odd offset, so the reading starts off any page border.
    constexpr off_t kSkipped = 1001;
    ASSERT_EQ(::lseek(file, kSkipped, SEEK_SET), kSkipped);
    const Outcome outcome = RunHpglfix({.inputFd = file});
    ExpectSuccess(outcome);
    EXPECT_TRUE(outcome.out == RewriteByStep(input.substr(kSkipped)))
        << "output of " << outcome.out.size() << " bytes";
    // The child's standard input shares its file offset with this descriptor, so the place the
    // child left shows here.
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(input.size()));
    ::close(file);
}

TEST(Hpglfix, HelpAndVersion) {
    const Outcome help = RunHpglfix({.args = {"--help"}});
    ExpectSuccess(help);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(help.out.rfind("Usage: hpglfix [OPTION]... [FILE]...", 0), 0u) << help.out;
    for (const char* option : {"--check", "--suffix=SUF", "-o, --output=OUT", "-v, --verbose",
                               "--help", "--version", "Exit status"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    const Outcome version = RunHpglfix({.args = {"--version"}});
    ExpectSuccess(version);
    EXPECT_EQ(version.out, "hpglfix " VANTREL_VERSION "\n");
}

struct WrongUsage {
    std::vector<std::string> args;
    std::string complaint;
};

TEST(Hpglfix, WrongUsageExitsWithTwoAndSaysWhy) {
    // The test creates none of the named files, so the complaint has to come from the arguments
    // before a file is opened.
    const std::vector<WrongUsage> cases = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"-", "-"}, "extra operand '-'"},
        {{"--check=yes"}, "option '--check' does not take an argument"},
        {{"-o"}, "option '-o' requires an argument"},
        {{"-o", "out.hgl", "a.hgl", "b.hgl"}, "--output takes one FILE"},
        {{"--output=out.hgl", "--check", "a.hgl"}, "--output and --check"},
        {{"--suffix=.bak", "-o", "out.hgl", "a.hgl"}, "--output and --suffix"},
        {{"--check", "--suffix=.bak", "a.hgl"}, "--check and --suffix"},
        {{"--suffix=", "a.hgl"}, "--suffix wants a suffix"},
    };
    for (const WrongUsage& wrong : cases) {
        const Outcome outcome = RunHpglfix({.args = wrong.args, .input = "PD1,2;"});
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 2) << wrong.complaint;
        EXPECT_NE(outcome.err.find("hpglfix: "), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(wrong.complaint), std::string::npos) << outcome.err;
        // Valid input was waiting, so empty output shows that none of it was processed.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(Hpglfix, FullDiskIsAFailureNamingTheCause) {
    const Outcome outcome = RunHpglfix({.input = "PD1,2;", .output = Output::DiskFull});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("standard output"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::strerror(ENOSPC)), std::string::npos) << outcome.err;
}

// A buffered stream can accept a short text and fail only when flushed, so this covers an error
// that may surface late.
TEST(Hpglfix, HelpOnAFullDiskIsAFailure) {
    const Outcome outcome = RunHpglfix({.args = {"--help"}, .output = Output::DiskFull});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(std::strerror(ENOSPC)), std::string::npos) << outcome.err;
}

TEST(Hpglfix, ClosedPipeIsAFailureNotASignal) {
    const Outcome outcome = RunHpglfix({.input = "PD1,2;", .output = Output::ClosedPipe});
    // By default SIGPIPE ends a writer before it sees EPIPE, so a normal exit shows that the
    // program got the error itself.
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(std::strerror(EPIPE)), std::string::npos) << outcome.err;
}

TEST(Hpglfix, UnreadableInputIsAFailureNamingTheCause) {
    // A directory can be opened for reading, but read fails on it with EISDIR, so the error arises
    // at the read.
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0) << std::strerror(errno);
    const Outcome outcome = RunHpglfix({.inputFd = folder});
    ::close(folder);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("standard input"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::strerror(EISDIR)), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace hpglfix::test
