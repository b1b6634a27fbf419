/*
 * Checks on real files that replacing a file's content, or giving a file a second name, happens
 * entirely or not at all. A replacement creates its temporary when constructed, takes bytes
 * through write and puts them under the target name at commit; destroyed without a commit, it has
 * to take the temporary away. The tests therefore look at the content, at the mode, owner or
 * inode, and at what else is in the folder, where a forgotten temporary shows up. Each test has a
 * folder of its own, and some cases run only as root.
 */
#include "files/Replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;

struct stat StatusOf(const std::string& path) {
    // lstat describes a symbolic link itself rather than what it points at. If it fails, the test
    // is marked failed and the zeroed status is returned.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Hidden names count too, so a temporary left under a dotted name changes the number; "." and ".."
// do not, and subfolders are not entered.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Names no temporary, so the replacement picks its own hidden name. If write throws, the
// replacement is destroyed on the way out without a commit.
void Replace(const std::string& target, const std::string& bytes) {
    files::Replacement replacement(target);
    replacement.write(bytes);
    replacement.commit();
}

TEST(Replacement, PutsTheNewContentUnderTheNameAndLeavesNoOtherFile) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    Replace(target, "new content");
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

// What killed replacements of the file left under their hidden names goes with the next
// replacement of it. Whatever else lies there stays: the temporary of a replacement still
// running, the temporaries of other files, names of other forms (rsync's own temporaries look
// like ".plot.hgl.a1B2c3"), and what is not an ordinary file of this user with no other name.
TEST(Replacement, TakesAwayOnlyWhatKilledReplacementsOfTheFileLeft) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    // The optional lets the test end this replacement at a chosen moment; until then its temporary
    // has to survive the other replacement of the same target.
    std::optional<files::Replacement> running(target);
    const std::string runningName = fs::path(running->temporary()).filename().string();
    // The form that is cleared away: a dot, the target's name, ".new-" and six letters or digits.
    for (const char* left : {".plot.hgl.new-a1B2c3", ".plot.hgl.new-ZZZZZZ"}) {
        folder.write(left, "left by a killed replacement");
    }
    // Each name misses that form in one point: another file's name, no "new-", five characters,
    // seven characters, an underscore, no leading dot.
    std::vector<std::string> kept = {".other.hgl.new-a1B2c3", ".plot.hgl.a1B2c3",
                                     ".plot.hgl.new-a1B2c",   ".plot.hgl.new-a1B2c3d",
                                     ".plot.hgl.new-a1_2c3",  "plot.hgl.new-a1B2c3"};
    for (const std::string& name : kept) {
        folder.write(name, "not a leftover");
    }
    const std::string other = folder.write("other.hgl", "a file of its own");
    // Linked, Symlnk, Folder and Others are six letters each, so these names do have the form of a
    // leftover. What spares them has to be the second link, the file type or the owner.
    ASSERT_EQ(::link(other.c_str(), folder.file(".plot.hgl.new-Linked").c_str()), 0);
    ASSERT_EQ(::symlink("other.hgl", folder.file(".plot.hgl.new-Symlnk").c_str()), 0);
    fs::create_directory(folder.file(".plot.hgl.new-Folder"));
    kept.insert(kept.end(), {".plot.hgl.new-Linked", ".plot.hgl.new-Symlnk", ".plot.hgl.new-Folder",
                             "other.hgl", "plot.hgl", runningName});
    if (::geteuid() == 0) {
        const std::string others = folder.write(".plot.hgl.new-Others", "another user's");
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        kept.push_back(".plot.hgl.new-Others");
    }
    // The two lists are compared element by element, so the order counts.
    std::sort(kept.begin(), kept.end());

    Replace(target, "new");
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(testsupport::NamesIn(folder.path()), kept);
    running.reset();
    EXPECT_FALSE(fs::exists(folder.file(runningName)));
}

TEST(Replacement, NotCommittedLeavesTheFileAsItWasAndTakesItsTemporaryAway) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    {
        // The inner block destroys the replacement before the checks, with bytes written but no
        // commit.
        files::Replacement replacement(target, folder.file("plot.~gl"));
        replacement.write("half of it");
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(Replacement, AMissingTargetIsCreatedWithTheModeOfANewFile) {
    TempFolder folder;
    // A new file gets 0666 without the mask's bits: 0666 & ~0027 is 0640. The mask belongs to the
    // whole process, so it is put back before the checks.
    const mode_t mask = ::umask(027);
    Replace(folder.file("new.hgl"), "made");
    ::umask(mask);
    EXPECT_EQ(ReadFile(folder.file("new.hgl")), "made");
    EXPECT_EQ(StatusOf(folder.file("new.hgl")).st_mode & 07777, 0640u);
}

class ModeKept : public ::testing::TestWithParam<mode_t> {};

TEST_P(ModeKept, EveryModeBitOfTheReplacedFileIsKept) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    // chmod sets the bits exactly, whereas a mode given at creation would be cut by the umask.
    ASSERT_EQ(::chmod(target.c_str(), GetParam()), 0);
    Replace(target, "new");
    EXPECT_EQ(StatusOf(target).st_mode & 07777, GetParam());
}

// Besides ordinary modes there are a read-only file (0444) and the set-group (02755), sticky
// (01777) and set-user (04711) bits.
INSTANTIATE_TEST_SUITE_P(Modes, ModeKept, ::testing::Values(0644, 0600, 0444, 02755, 01777, 04711),
                         [](const ::testing::TestParamInfo<mode_t>& mode) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: 0644 becomes "Mode0644", and 02755 becomes "Mode2755".
                             char name[16];
                             std::snprintf(name, sizeof name, "Mode%04o", mode.param);
                             return std::string(name);
                         });

TEST(Replacement, AFileOfAnotherUserKeepsItsOwnerAndGroupWhenRootReplacesIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    // The mode is set after the owner, because chown may clear the set-user and set-group bits.
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    Replace(target, "new");
    const struct stat status = StatusOf(target);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 02640u);
}

// What lies under the temporary name is another file's, or points at one: it must keep its
// bytes and its mode, wherever it is.
TEST(Replacement, NeverWritesThroughALinkPlantedAtTheTemporaryName) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    const std::string other = folder.write("elsewhere/other", "other's bytes");
    // 0604 differs from the 0600 a temporary starts with, so a mode set through either link would
    // show.
    ASSERT_EQ(::chmod(other.c_str(), 0604), 0);
    const std::string hardLinked = folder.file("hard.~gl");
    const std::string symbolic = folder.file("symbolic.~gl");
    ASSERT_EQ(::link(other.c_str(), hardLinked.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), symbolic.c_str()), 0);

    for (const std::string& temporary : {hardLinked, symbolic}) {
        files::Replacement replacement(target, temporary);
        replacement.write("new");
        replacement.commit();
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(ReadFile(other), "other's bytes") << temporary;
        EXPECT_EQ(StatusOf(other).st_mode & 07777, 0604u) << temporary;
        // symlink_status does not follow links, so a symbolic link still lying there would be
        // found whatever it points at.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << temporary;
    }
}

TEST(Replacement, AStaleReadOnlyTemporaryDoesNotBlockTheNextReplacement) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    const std::string temporary = folder.write("plot.~gl", "left by a killed pass");
    // An ordinary user cannot open a 0444 file for writing, so the constructor cannot simply reuse
    // what lies there.
    ASSERT_EQ(::chmod(temporary.c_str(), 0444), 0);
    files::Replacement replacement(target, temporary);
    // The 0600 shows that a new file took the leftover's place, private to its user while it is
    // being filled.
    EXPECT_EQ(StatusOf(temporary).st_mode & 07777, 0600u);
    replacement.write("new");
    replacement.commit();
    EXPECT_EQ(ReadFile(target), "new");
}

// A file-size limit fails the write the way a full disk does, and leaves nothing behind.
TEST(Replacement, AWriteThatDoesNotFitLeavesTheFileAndNoTemporary) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    // Stays 0 if nothing is thrown, so a write that wrongly succeeds fails the comparison with
    // EFBIG as well.
    int error = 0;
    try {
        // 8192 bytes cannot fit under a limit of 4096. The limit lives inside the try block, so it
        // has ended before the checks read the folder.
        const testsupport::FileSizeLimit limit(4096);
        Replace(target, std::string(8192, 'x'));
    } catch (const std::system_error& failure) {
        error = failure.code().value();
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(Replacement, ATemporaryThatCannotBeMadeIsReportedWithTheSystemsReason) {
    TempFolder folder;
    const std::string target = folder.write("plot.hgl", "old");
    // A folder with something in it can be removed neither by unlink nor by rmdir, so the
    // temporary's name cannot be freed.
    fs::create_directory(folder.file("plot.~gl"));
    folder.write("plot.~gl/inside", "kept");
    try {
        files::Replacement replacement(target, folder.file("plot.~gl"));
        ADD_FAILURE() << "a folder under the temporary name was removed";
    } catch (const std::system_error& failure) {
        EXPECT_NE(failure.code().value(), 0);
        // The message has to name the path that stood in the way, not just give the error code.
        EXPECT_NE(std::string(failure.what()).find("plot.~gl"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(folder.file("plot.~gl/inside")), "kept");
    EXPECT_EQ(ReadFile(target), "old");
}

TEST(LinkReplacing, GivesTheFileASecondNameInPlaceOfWhatHadIt) {
    TempFolder folder;
    const std::string file = folder.write("plot.hgl", "original");
    const std::string older = folder.write("plot.hgl.bak", "older backup");
    files::LinkReplacing(file, older);
    files::LinkReplacing(file, folder.file("new.bak"));
    EXPECT_EQ(ReadFile(older), "original");
    // The same inode number proves a second name for one file; a copy would have its own.
    EXPECT_EQ(StatusOf(older).st_ino, StatusOf(file).st_ino);
    EXPECT_EQ(StatusOf(folder.file("new.bak")).st_ino, StatusOf(file).st_ino);
    EXPECT_EQ(EntriesIn(folder.path()), 3u);
    // rename() does nothing when both names already belong to the same file, and keeps both. A
    // link made first under a temporary name and then renamed would stay behind here and make the
    // count four.
    files::LinkReplacing(file, older);
    EXPECT_EQ(EntriesIn(folder.path()), 3u) << "a name that is the file already stays alone";
    // A source that does not exist has to fail before the older name is touched.
    EXPECT_THROW(files::LinkReplacing(folder.file("missing"), older), std::system_error);
    EXPECT_EQ(ReadFile(older), "original");
    EXPECT_EQ(EntriesIn(folder.path()), 3u);
}

// A process killed at any moment of a replacement leaves the name holding one of the two
// contents, whole.
TEST(Replacement, AKillAtAnyMomentLeavesTheOldOrTheNewContentWhole) {
    TempFolder folder;
    // The contents differ in letter and in length (262144 and 307200 bytes), so neither a cut nor
    // a mixed file can equal one of them.
    const std::string first(256 * 1024, 'a');
    const std::string second(300 * 1024, 'b');
    const std::string target = folder.write("plot.hgl", first);
    // The fixed seed repeats the same delays on every run, though where in a replacement the kill
    // lands still depends on scheduling.
    std::mt19937 random(20261222);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit of its own, which keeps the child from going on into the rest
            // of the test; the parent's SIGKILL ends it.
            for (int i = 0;; ++i) {
                // The temporary's name is the same in every round, so a child may have to start
                // over what the killed one before it left.
                files::Replacement replacement(target, folder.file("plot.~gl"));
                replacement.write(i % 2 == 0 ? second : first);
                replacement.commit();
            }
        }
        // Between 0 and 19999 microseconds, so some kills come early in the child's life and
        // others after several replacements.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped, nothing can change the target while it is being read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = ReadFile(target);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size();
    }
}

}  // namespace
