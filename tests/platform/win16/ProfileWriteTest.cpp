/*
 * Drives WritePrivateProfileString against real files in a temporary folder and checks what a
 * write leaves on disk: the text, the inode, the owner, group and mode, and the names in the
 * folder. An unchanged inode is the sign of a rewrite in place, a changed one the sign of a new
 * file renamed over the old. The later tests make the write fail or die part way, by a size limit
 * or by a kill, and then look for lost text. Two tests need root and skip themselves otherwise.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/FileSizeLimit.h"
#include "testsupport/PermissionsApply.h"
#include "testsupport/SystemCallKill.h"
#include "testsupport/TempFolder.h"
#include "win16/Profile.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NamesIn;
using testsupport::ReadFile;
using testsupport::StatusOf;
using win16::BOOL;
using win16::WritePrivateProfileString;

// Truncates and refills the file that is there, so its inode and its other hard links stay. The
// stream is a temporary and closes at the end of the statement, so the text is on disk before the
// caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class ProfileWrite : public ::testing::Test {
protected:
    // Section and key are fixed, so a value v written to the starting file must give
    // "[a]\r\nk=v\r\n".
    BOOL put(const char* value, const std::string& path) {
        return WritePrivateProfileString("a", "k", value, path.c_str());
    }

    testsupport::TempFolder folder;
    // Uses folder in its initializer, so it must stay declared after it: members are built in the
    // order of declaration.
    const std::string file = folder.write("settings.ini", "[a]\r\nk=1\r\n");
};

// A new file renamed over the old one would leave a second name with the old text, or could
// not be made in the folder: the file is rewritten where it lies. Where a rename keeps
// everything, it is used, so that the file is never half written.
TEST_F(ProfileWrite, AFileThatARenameWouldChangeIsRewrittenInPlace) {
    // The lambdas run later, inside the loop, and act on whatever file and folder are then. An
    // ASSERT in one of them leaves only the lambda, not the test.
    const struct {
        const char* what;
        std::function<void()> setUp;
        bool inPlace;
    } cases[] = {
        {"a file of its own", [] {}, false},
        {"a second hard link",
         [&] { ASSERT_EQ(::link(file.c_str(), folder.file("second.ini").c_str()), 0); }, true},
        {"a folder that the user may not write",
         [&] { ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(folder.path().c_str(), 0700);
        // The link made by the second case would otherwise live on into the third and hide whether
        // the folder's mode alone causes the rewrite in place. Removing a name that does not exist
        // is no error.
        fs::remove(folder.file("second.ini"));
        WriteFile(file, "[a]\r\nk=1\r\n");
        c.setUp();
        // Taken after WriteFile and setUp, so that only the write under test can change it.
        const ino_t before = StatusOf(file).st_ino;
        {
            const testsupport::PermissionsApply permissions;
            ASSERT_TRUE(put("a longer value", file));
        }
        EXPECT_EQ(ReadFile(file), "[a]\r\nk=a longer value\r\n");
        // While a replacement file is made the old one still exists, so the two cannot share an
        // inode number; equality therefore means that no rename took place.
        EXPECT_EQ(StatusOf(file).st_ino == before, c.inPlace);
        // A rewrite in place must also cut the file: without that, the tail of "a longer value"
        // would remain behind the 2.
        ASSERT_TRUE(put("2", file)) << "and a shorter one";
        EXPECT_EQ(ReadFile(file), "[a]\r\nk=2\r\n");
        if (fs::exists(folder.file("second.ini"))) {
            EXPECT_EQ(ReadFile(folder.file("second.ini")), "[a]\r\nk=2\r\n");
        }
        ::chmod(folder.path().c_str(), 0700);
        EXPECT_EQ(NamesIn(folder.path()).size(), fs::exists(folder.file("second.ini")) ? 2u : 1u)
            << "no temporary file is left";
    }
}

TEST_F(ProfileWrite, RootKeepsTheOwnerGroupAndModeOfAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(put("2", file));
    const struct stat status = StatusOf(file);
    EXPECT_EQ(ReadFile(file), "[a]\r\nk=2\r\n");
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    // The mask drops the file type bits that st_mode also holds, leaving the permission, set-id
    // and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// WIN.INI shared by the members of a group: one member's write must leave it the owner's,
// in the group, and writable by the others.
TEST_F(ProfileWrite, AGroupSharedFileStaysTheOwnersWhenAnotherMemberWritesIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may act as the members of a group";
    }
    constexpr uid_t kOwner = 4201;
    constexpr uid_t kMember = 4202;
    constexpr gid_t kShared = 4200;
    // The group may write in the folder, so the member could create and rename a file there; the
    // unchanged inode below shows that the write does not do so.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0775), 0);
    ASSERT_EQ(::chown(folder.path().c_str(), kOwner, kShared), 0);
    ASSERT_EQ(::chown(file.c_str(), kOwner, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    const ino_t before = StatusOf(file).st_ino;

    const pid_t child = ::fork();
    // The ids are given up in a child, since the test process could not become root again. The
    // child leaves through _exit, which runs no destructors, so its copy of the fixture does not
    // delete the folder.
    if (child == 0) {
        const gid_t groups[] = {kShared};
        // setuid comes last, because after it the process may no longer change its groups. The
        // shared group is only a supplementary one here: a file newly made by this child would
        // belong to 4202, not to 4200.
        if (::setgroups(1, groups) != 0 || ::setgid(kMember) != 0 || ::setuid(kMember) != 0) {
            ::_exit(2);
        }
        ::_exit(put("member's", file) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the member's write was refused";

    const struct stat after = StatusOf(file);
    EXPECT_EQ(ReadFile(file), "[a]\r\nk=member's\r\n");
    EXPECT_EQ(after.st_uid, kOwner);
    EXPECT_EQ(after.st_gid, kShared);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before);
}

// A file-size limit refuses the write as a full disk does; the file keeps its text and size
// either way it would have been written.
TEST_F(ProfileWrite, AWriteThatDoesNotFitLeavesTheOldText) {
    const std::string linked = folder.write("linked.ini", "[a]\r\nk=1\r\n");
    ASSERT_EQ(::link(linked.c_str(), folder.file("second.ini").c_str()), 0);
    const std::string tooLong(8192, 'v');

    // Held in an optional so that it can be ended before the checks. The results are kept in
    // locals until then.
    std::optional<testsupport::FileSizeLimit> limit(4096);
    const BOOL renamed = put(tooLong.c_str(), file);
    const BOOL inPlace = put(tooLong.c_str(), linked);
    // Read before the next put, which replaces this text with the short one.
    const std::string linkedAfter = ReadFile(linked);
    const BOOL fits = put("2", linked);
    limit.reset();

    EXPECT_FALSE(renamed);
    EXPECT_FALSE(inPlace);
    EXPECT_EQ(ReadFile(file), "[a]\r\nk=1\r\n");
    EXPECT_EQ(linkedAfter, "[a]\r\nk=1\r\n");
    EXPECT_TRUE(fits) << "a text that fits still goes in";
    EXPECT_EQ(ReadFile(folder.file("second.ini")), "[a]\r\nk=2\r\n");
    EXPECT_EQ(NamesIn(folder.path()),
              (std::vector<std::string>{"linked.ini", "second.ini", "settings.ini"}));
}

// Killed before each system call of the write in turn, the name holds the old text or the
// new one, whole, and never nothing.
TEST_F(ProfileWrite, AWriteKilledAtAnySystemCallLeavesTheOldOrTheNewText) {
    // The old text is 5009 bytes and the new one 7009, so the size in a failure message tells a
    // cut text from a whole one.
    const std::string oldText = "[a]\r\nk=" + std::string(5000, 'o') + "\r\n";
    const std::string newValue(7000, 'n');
    const std::string newText = "[a]\r\nk=" + newValue + "\r\n";
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an existing file" : "a new file");
        // Empties the folder, including what a killed write left behind, so that each run starts
        // from the same state.
        const auto reset = [&] {
            for (const std::string& name : NamesIn(folder.path())) {
                fs::remove(folder.file(name));
            }
            if (exists) {
                WriteFile(file, oldText);
            }
        };
        reset();
        int kills = 0;
        const int status = testsupport::KillAtEachSystemCall(
            [&] { ::_exit(put(newValue.c_str(), file) ? 0 : 1); }, {},
            [&](int call) {
                ++kills;
                // An existing file is read even if its name has gone, so that a loss shows as a
                // failure. A new file may still be missing, but once it has its name it must be
                // whole.
                if (exists || fs::exists(file)) {
                    const std::string now = ReadFile(file);
                    EXPECT_TRUE(now == oldText || now == newText)
                        << "killed at call " << call << ": " << now.size() << " bytes";
                }
                reset();
            });
        EXPECT_EQ(status, 0);
        // reset ran after the last kill, so this text can only come from a run that was allowed to
        // finish.
        EXPECT_EQ(ReadFile(file), newText);
        // Guards against passing without having killed anything.
        EXPECT_GT(kills, 10) << "the write makes more system calls than that";
    }
}

}  // namespace
