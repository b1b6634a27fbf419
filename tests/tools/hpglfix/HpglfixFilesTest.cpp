#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ReferenceRewrite.h"
#include "StreamRewrite.h"
#include "testsupport/SpawnArguments.h"
#include "testsupport/TempFolder.h"
namespace hpglfix::test {
namespace {

namespace fs = std::filesystem;
using hpgl::test::Numbers;
using hpgl::test::RewriteByStep;
using testsupport::ReadFile;
using testsupport::TempFolder;

// Needs exactly one insertion, the count that the verbose cases below expect in their messages.
const std::string kLong = "IN;PD" + Numbers(1, 1001) + ";PU;";
// Needs no change, so its inode and times must survive a run.
const std::string kShort = "IN;PD1,2,3,4;PU;";

// What tells a touched file from an untouched one: a replaced file has another inode, and a file
// written in place has new times. The change time also moves when only the mode or the owner is
// set.
struct Status {
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    mode_t mode = 0;
    uid_t owner = 0;
};

Status StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask keeps the permissions with the setuid, setgid and sticky bits, and drops the file
    // type.
    return {status.st_ino, status.st_mtim, status.st_ctim, status.st_mode & 07777, status.st_uid};
}

// The nanoseconds matter, because the test writes a file and runs the program on it within the
// same second or so.
bool SameTimes(const Status& a, const Status& b) {
    return a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Turns names into paths inside the folder and leaves other options alone. {"--output=out.hgl",
// "short.hgl"} gets the folder's path after the equals sign and before short.hgl, while
// "--suffix=.bak" passes unchanged. The name after "-o" has no leading '-', so it is treated like
// any input file.
Outcome RunIn(const TempFolder& folder, std::vector<std::string> args) {
    const std::string output = "--output=";
    for (std::string& arg : args) {
        if (!arg.empty() && arg[0] != '-') {
            arg = folder.file(arg);
        } else if (arg.starts_with(output)) {
            arg = output + folder.file(arg.substr(output.size()));
        }
    }
    return Run(HPGLFIX_PATH, {.args = args});
}

// Each option on a changed file, a file that needs no change, and what lies in the folder
// afterwards: nothing but what the option makes.
struct OptionCase {
    std::string name;
    std::vector<std::string> args;  // names without a leading '-' are files of the folder
    int status;
    std::set<std::string> files;  // in the folder afterwards
    bool longRewritten;           // long.hgl holds the rewrite
    std::string out;              // standard output, with the folder's path before each line
    std::string err;              // standard error, likewise
};

// GoogleTest finds this by argument type and prints the name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const OptionCase& test, std::ostream* out) {
    *out << test.name;
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, DoWhatTheySayAndLeaveNoOtherFile) {
    const OptionCase& test = GetParam();
    TempFolder folder;
    folder.write("long.hgl", kLong);
    folder.write("short.hgl", kShort);
    // 02751 is the setgid bit with rwxr-x--x, which a newly created file does not get by default,
    // so a replacement that fails to take over the mode is noticed. The mode is set before the
    // status is taken because chmod moves the change time.
    ASSERT_EQ(::chmod(folder.file("long.hgl").c_str(), 02751), 0);
    const Status longBefore = StatusOf(folder.file("long.hgl"));
    const Status shortBefore = StatusOf(folder.file("short.hgl"));

    const Outcome outcome = RunIn(folder, test.args);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, test.status);
    // Standard output is compared in full: one path and a line break, or nothing at all.
    EXPECT_EQ(outcome.out, test.out.empty() ? "" : folder.file(test.out) + "\n");
    // Standard error is only searched for the expected part, since the folder's path stands before
    // it. In the Verbose case the part runs past a line break, so it also checks that the next
    // line begins with "hpglfix: ".
    if (!test.err.empty()) {
        EXPECT_NE(outcome.err.find(test.err), std::string::npos) << outcome.err;
    } else {
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(NamesIn(folder.path()), test.files);

    EXPECT_EQ(ReadFile(folder.file("long.hgl")), test.longRewritten ? RewriteByStep(kLong) : kLong);
    const Status longAfter = StatusOf(folder.file("long.hgl"));
    EXPECT_EQ(longAfter.mode, 02751u) << "the rewritten file keeps every mode bit";
    // A rewrite may put a new file in place of the old one, so the inode and times are compared
    // only where long.hgl must stay as it was.
    if (!test.longRewritten) {
        EXPECT_EQ(longAfter.inode, longBefore.inode);
        EXPECT_TRUE(SameTimes(longAfter, longBefore));
    }
    const Status shortAfter = StatusOf(folder.file("short.hgl"));
    EXPECT_EQ(ReadFile(folder.file("short.hgl")), kShort);
    EXPECT_EQ(shortAfter.inode, shortBefore.inode) << "a file that needs no change is not touched";
    EXPECT_TRUE(SameTimes(shortAfter, shortBefore));
}

// The folder as the test sets it up, for the cases that must not add a file.
const std::set<std::string> kBoth = {"long.hgl", "short.hgl"};

// A status of 1 here means that --check found a file to change; the other cases end with 0. With
// an output file the rewrite goes there, so longRewritten is false although long.hgl needs a
// change. The lambda makes the `name` field part of the test's name, so it must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Hpglfix, Options,
    ::testing::Values(
        OptionCase{"InPlace", {"long.hgl", "short.hgl"}, 0, kBoth, true, "", ""},
        OptionCase{"Check", {"--check", "short.hgl", "long.hgl"}, 1, kBoth, false, "long.hgl", ""},
        OptionCase{"CheckWithNothingToChange", {"--check", "short.hgl"}, 0, kBoth, false, "", ""},
        OptionCase{"CheckVerbose",
                   {"--check", "--verbose", "long.hgl"},
                   1,
                   kBoth,
                   false,
                   "long.hgl",
                   "long.hgl: 1 PUPD to insert"},
        OptionCase{"Suffix",
                   {"--suffix=.bak", "long.hgl", "short.hgl"},
                   0,
                   {"long.hgl", "long.hgl.bak", "short.hgl"},
                   true,
                   "",
                   ""},
        OptionCase{"Output",
                   {"-o", "out.hgl", "long.hgl"},
                   0,
                   {"long.hgl", "out.hgl", "short.hgl"},
                   false,
                   "",
                   ""},
        OptionCase{"LongOutputOfAFileThatNeedsNoChange",
                   {"--output=out.hgl", "short.hgl"},
                   0,
                   {"long.hgl", "out.hgl", "short.hgl"},
                   false,
                   "",
                   ""},
        OptionCase{"Verbose",
                   {"-v", "long.hgl", "short.hgl"},
                   0,
                   kBoth,
                   true,
                   "",
                   "long.hgl: 1 PUPD inserted\nhpglfix: "},
        OptionCase{"OptionsAfterTheFiles",
                   {"long.hgl", "short.hgl", "--check"},
                   1,
                   kBoth,
                   false,
                   "long.hgl",
                   ""}),
    [](const auto& test) { return test.param.name; });

// The two parts of a split plot: the first ends inside a list of 599 commas, the second goes on
// with 401 more. Each alone needs no change, so the verdict on the second must not depend on
// where the first ended.
TEST(HpglfixFiles, EachFileIsJudgedAsIfItWereAlone) {
    const std::string head = "IN;PD" + Numbers(1, 600);
    const std::string tail = "," + Numbers(601, 1001) + ";PU;";
    ASSERT_NE(RewriteByStep(head + tail), head + tail);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--check", "head.hgl", "tail.hgl"},
             {"--check", "--verbose", "head.hgl", "tail.hgl"},
             {"head.hgl", "tail.hgl"},
         }) {
        TempFolder folder;
        folder.write("head.hgl", head);
        folder.write("tail.hgl", tail);
        const Status tailBefore = StatusOf(folder.file("tail.hgl"));
        const Outcome outcome = RunIn(folder, args);
        EXPECT_EQ(outcome.status, 0) << args[0] << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << args[0];
        EXPECT_EQ(outcome.err.find("tail.hgl: 1"), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadFile(folder.file("tail.hgl")), tail) << args[0];
        EXPECT_EQ(StatusOf(folder.file("tail.hgl")).inode, tailBefore.inode) << args[0];
    }
}

TEST(HpglfixFiles, SuffixKeepsTheOriginalFileAndOutputLeavesTheInputAlone) {
    TempFolder folder;
    const std::string plot = folder.write("plot.hgl", kLong);
    // A backup that is already there has to give way to the new one without an error.
    folder.write("plot.hgl.bak", "an older backup");
    const Status before = StatusOf(plot);
    Outcome outcome = RunIn(folder, {"--suffix=.bak", "plot.hgl"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(folder.file("plot.hgl.bak")), kLong);
    const Status backup = StatusOf(folder.file("plot.hgl.bak"));
    // An equal inode shows that the original was moved or linked to the backup's name. A copy
    // would have the same bytes but an inode of its own.
    EXPECT_EQ(backup.inode, before.inode) << "the backup is the original file itself";
    EXPECT_EQ(backup.modified.tv_nsec, before.modified.tv_nsec);

    // The backup serves as input because it still holds the original text; plot.hgl has been
    // rewritten by now and would give -o nothing to change.
    outcome = RunIn(folder, {"-o", "fixed.hgl", "plot.hgl.bak"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(folder.file("fixed.hgl")), RewriteByStep(kLong));
    EXPECT_EQ(StatusOf(folder.file("plot.hgl.bak")).inode, before.inode);
}

// An output that is no regular file, such as a FIFO or /dev/null, is written to as it is, not
// replaced by a regular file of its name.
TEST(HpglfixFiles, OutputThatIsAFifoIsWrittenToAndStaysAFifo) {
    TempFolder folder;
    folder.write("plot.hgl", kLong);
    const std::string fifo = folder.file("plotter");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open for reading first, so that hpglfix's open does not wait; its output fits in the
    // FIFO's buffer, so it need not wait to write either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Outcome outcome = RunIn(folder, {"-o", "plotter", "plot.hgl"});
    // Twice the input's size leaves room for what the rewrite inserts. The child has ended, so
    // everything it wrote is already waiting in the FIFO.
    std::string received(2 * kLong.size(), '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    // A failed read gives an empty string, which fails the comparison below, where -1 converted to
    // a size would ask for an enormous string.
    received.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(received, RewriteByStep(kLong));
    EXPECT_TRUE(S_ISFIFO(testsupport::StatusOf(fifo).st_mode));
    EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"plot.hgl", "plotter"}));
}

// A missing file, a folder and a file its user may not write, among good ones: each is named
// with its reason, the good ones are still done, and the status says that something failed.
TEST(HpglfixFiles, AFileThatCannotBeReadOrReplacedIsNamedAndTheOthersAreDone) {
    TempFolder folder;
    // mkdtemp makes a folder that only its owner may enter. The program may run as user 65534
    // here, and that user must be able to create and rename files in it.
    fs::permissions(folder.path(), fs::perms::all);
    for (const char* name : {"a.hgl", "readonly.hgl", "z.hgl"}) {
        folder.write(name, kLong);
        fs::permissions(folder.file(name), fs::perms::all);
    }
    // The folder itself is writable, so renaming a new file over this one would succeed. The
    // expected refusal therefore has to come from the mode of the file.
    fs::permissions(folder.file("readonly.hgl"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(folder.file("folder.hgl"));
    std::vector<std::string> args = {HPGLFIX_PATH};
    for (const char* name : {"a.hgl", "missing.hgl", "readonly.hgl", "folder.hgl", "z.hgl"}) {
        args.push_back(folder.file(name));
    }
    // Root may write any file, so the run goes as a user without that right.
    std::string program = HPGLFIX_PATH;
    if (::geteuid() == 0) {
        program = "/usr/bin/setpriv";
        // The program's path stays in `args` behind the "--", because setpriv takes it as the
        // command to run once it has changed the user.
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    } else {
        // Run puts the program's name in front of the arguments itself, so it must not stand there
        // twice.
        args.erase(args.begin());
    }
    const Outcome outcome = hpglfix::test::Run(program, {.args = args});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(ReadFile(folder.file("a.hgl")), RewriteByStep(kLong));
    EXPECT_EQ(ReadFile(folder.file("z.hgl")), RewriteByStep(kLong));
    EXPECT_EQ(ReadFile(folder.file("readonly.hgl")), kLong);
    // The whole text is compared, which also fixes the order of the messages: missing.hgl,
    // readonly.hgl and folder.hgl, as on the command line.
    EXPECT_EQ(outcome.err, "hpglfix: cannot read " + folder.file("missing.hgl") + ": " +
                               std::strerror(ENOENT) + "\nhpglfix: cannot replace " +
                               folder.file("readonly.hgl") + ": " + std::strerror(EACCES) +
                               "\nhpglfix: cannot rewrite " + folder.file("folder.hgl") +
                               " in place: not a regular file\n");
    EXPECT_EQ(NamesIn(folder.path()),
              (std::set<std::string>{"a.hgl", "folder.hgl", "readonly.hgl", "z.hgl"}));
}

// A write that goes past the file-size limit fails as a full disk would.
TEST(HpglfixFiles, AFileSizeLimitLeavesTheFileAsItWasAndNoTemporary) {
    TempFolder folder;
    // The rewrite of this file has to be larger than the limit of 65536 bytes, while that of
    // small.hgl stays below it.
    const std::string big = "PD" + Numbers(1, 30000) + ";";
    folder.write("big.hgl", big);
    folder.write("small.hgl", kLong);
    // prlimit sets the limit for the command it starts, not for this process, which has just
    // written the big file itself.
    const Outcome outcome = hpglfix::test::Run(
        "/usr/bin/prlimit", {.args = {"--fsize=65536", "--", HPGLFIX_PATH, folder.file("big.hgl"),
                                      folder.file("small.hgl")}});
    EXPECT_EQ(outcome.status, 1);
    // Going past the limit also raises SIGXFSZ, which by default ends a process. The message with
    // EFBIG can appear only if the program survives that signal.
    EXPECT_NE(
        outcome.err.find("cannot write " + folder.file("big.hgl") + ": " + std::strerror(EFBIG)),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(folder.file("big.hgl")), big);
    // The small file comes after the failed one, so its rewrite shows that the run went on.
    EXPECT_EQ(ReadFile(folder.file("small.hgl")), RewriteByStep(kLong));
    EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"big.hgl", "small.hgl"}));
}

TEST(HpglfixFiles, ASymbolicLinkStaysAndTheFileItPointsAtIsRewritten) {
    TempFolder folder;
    folder.write("plots/real.hgl", kLong);
    // A relative target is looked up from the folder of the link, not from the working directory
    // of the run.
    fs::create_symlink("plots/real.hgl", folder.file("link.hgl"));
    const Outcome outcome = RunIn(folder, {"link.hgl"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Renaming a new file onto the link's own name would have replaced the link and left the real
    // file unchanged.
    EXPECT_TRUE(fs::is_symlink(folder.file("link.hgl")));
    EXPECT_EQ(ReadFile(folder.file("plots/real.hgl")), RewriteByStep(kLong));
}

TEST(HpglfixFiles, AFileOfAnotherUserKeepsItsOwnerWhenRootRewritesIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempFolder folder;
    const std::string plot = folder.write("plot.hgl", kLong);
    ASSERT_EQ(::chown(plot.c_str(), 65534, 65534), 0);
    // 01640 is the sticky bit with rw-r-----.
    ASSERT_EQ(::chmod(plot.c_str(), 01640), 0);
    const Outcome outcome = RunIn(folder, {"plot.hgl"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(plot), RewriteByStep(kLong));
    struct stat status {};
    ASSERT_EQ(::stat(plot.c_str(), &status), 0);
    // A file that root creates belongs to root, so a rewrite through a new file passes these
    // checks only if it hands on the owner and the group.
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 01640u);
}

// The events that move the rewriter's state, each placed at every offset around the first and
// the second border between the chunks that the two threads take in turn: in place and as a
// filter, the result is what one Step per byte makes.
TEST(HpglfixFiles, InPlaceAndFilterMatchStepWithEventsAroundEveryBufferBorder) {
    TempFolder folder;
    const std::vector<std::string> events = {",", ";", "PD", "P", ",PA", "X"};
    std::vector<std::string> args;
    std::vector<std::string> inputs;
    for (std::size_t e = 0; e < events.size(); ++e) {
        for (int offset = -4; offset <= 4; ++offset) {
            std::string text = "IN;";
            for (const std::size_t border : {kChunkSize, 2 * kChunkSize}) {
                const std::string opening = "PD" + std::string(999, ',');
                // The opening is 1001 bytes long, "PD" and 999 commas, and the event follows it.
                // For offset -4, `at` is therefore 1005 bytes before the border, and the filler
                // runs at least that far.
                const std::size_t at = border + static_cast<std::size_t>(offset) - opening.size();
                while (text.size() < at) {
                    // From a length of 7, ";PU1,2" leads to 13 and a single "7" to 14, where the
                    // pattern starts again. The filler is thus a row of short commands, and no
                    // list of numbers in it grows long.
                    text += text.size() % 7 == 0 ? ";PU1,2" : "7";
                }
                text += opening + events[e] + ",1,2,3;";
            }
            // Adding 4 keeps a minus sign out of the name: the six events and nine offsets give
            // plot-0-0.hgl to plot-5-8.hgl, 54 files in all.
            const std::string name =
                "plot-" + std::to_string(e) + "-" + std::to_string(offset + 4) + ".hgl";
            folder.write(name, text);
            args.push_back(folder.file(name));
            inputs.push_back(text);
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Outcome filtered = hpglfix::test::Run(HPGLFIX_PATH, {.input = inputs[i]});
        // Comparing with == inside ASSERT_TRUE makes a failure print the file's name and not two
        // whole plots.
        ASSERT_TRUE(filtered.out == RewriteByStep(inputs[i])) << args[i];
    }
    // One run takes all the files, so state carried over from one file into the next would show up
    // as well.
    const Outcome outcome = hpglfix::test::Run(HPGLFIX_PATH, {.args = args});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_TRUE(ReadFile(args[i]) == RewriteByStep(inputs[i])) << args[i];
    }
}

// Returns as soon as the child is started, so the caller has to wait for it. Run would come back
// only after its end.
pid_t Start(const std::vector<std::string>& args) {
    const std::vector<char*> argv = testsupport::PointersTo(args);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Killed at any moment, a run in place leaves each name with its original or its whole
// rewrite; a temporary file may stay behind, under a hidden name of its own, until the next run.
// The kills fall anywhere in a run, as long as a whole run takes on this machine and build.
TEST(HpglfixFiles, AKillAtAnyMomentLeavesEachFileOldOrNewAndWhole) {
    TempFolder folder;
    std::string plot = "IN;";
    while (plot.size() < 2 * 1024 * 1024) {
        plot += "PD" + Numbers(1, 1500) + ";PU;\n";
    }
    const std::string fixed = RewriteByStep(plot);
    std::vector<std::string> args = {HPGLFIX_PATH};
    for (int i = 0; i < 3; ++i) {
        args.push_back(folder.file("plot" + std::to_string(i) + ".hgl"));
    }
    const auto reset = [&] {
        for (std::size_t i = 1; i < args.size(); ++i) {
            folder.write(fs::path(args[i]).filename().string(), plot);
        }
    };
    const auto runUntil = [&](std::optional<std::chrono::microseconds> kill) {
        const pid_t child = Start(args);
        if (kill) {
            std::this_thread::sleep_for(*kill);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
    };
    reset();
    const auto begun = std::chrono::steady_clock::now();
    runUntil(std::nullopt);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begun);
    ASSERT_EQ(ReadFile(args[1]), fixed);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count());
    int seenChanged = 0;
    int roundsLeaving = 0;
    for (int round = 0; round < 25; ++round) {
        reset();
        runUntil(std::chrono::microseconds(moment(random)));
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string now = ReadFile(args[i]);
            ASSERT_TRUE(now == plot || now == fixed)
                << "round " << round << ", " << args[i] << ": " << now.size() << " bytes";
            seenChanged += now == fixed ? 1 : 0;
        }
        // Each run takes away the temporary that an earlier one left of the file it rewrites.
        const std::size_t temporaries = NamesIn(folder.path()).size() - (args.size() - 1);
        EXPECT_LE(temporaries, args.size() - 1) << "round " << round;
        roundsLeaving += temporaries > 0 ? 1 : 0;
    }
    EXPECT_GT(seenChanged, 0) << "no kill came late enough to see a rewritten file";
    EXPECT_GT(roundsLeaving, 0) << "no kill left a temporary behind";
    reset();
    runUntil(std::nullopt);
    EXPECT_EQ(NamesIn(folder.path()),
              (std::set<std::string>{"plot0.hgl", "plot1.hgl", "plot2.hgl"}))
        << "a whole run takes away what the killed ones left";
}

}  // namespace
}  // namespace hpglfix::test
