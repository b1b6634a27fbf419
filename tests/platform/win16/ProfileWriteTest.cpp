#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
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

// Makes the system calls of these numbers fail with `error` in this process from now on, as a
// file system that lacks them or a disk that loses a write would. False where the system
// refuses the filter.
bool FailSystemCalls(std::initializer_list<long> numbers, int error) {
    const auto count = static_cast<unsigned char>(numbers.size());
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    unsigned char index = 0;
    for (const long number : numbers) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number),
                                  static_cast<unsigned char>(count - index++), 0));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(
        BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

class ProfileWrite : public ::testing::Test {
protected:
    BOOL put(const char* value, const std::string& path, const std::string& key = "k") {
        return WritePrivateProfileString("a", key.c_str(), value, path.c_str());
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
// new one, whole, and never nothing. Rewritten in place, either may have blanks behind it
// (the room taken where the file system reserves none, or what a shorter text keeps of the
// old length until the file is cut), and nothing else. The next write takes away whatever the
// killed one left beside the file.
TEST_F(ProfileWrite, AWriteKilledAtAnySystemCallLeavesTheOldOrTheNewTextAndNothingBehind) {
    const std::string oldText = "[a]\r\nk=" + std::string(5000, 'o') + "\r\nold=1\r\n";
    const struct {
        const char* what;
        bool exists;
        bool inPlace;
        std::size_t newLength;
        bool reserves;  // whether the file system can reserve room
    } cases[] = {
        {"a new file", false, false, 7000, true},
        {"an existing file", true, false, 7000, true},
        {"a longer text in place", true, true, 7000, true},
        {"a longer text in place, no room reserved", true, true, 7000, false},
        {"a shorter text in place", true, true, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string newValue(c.newLength, 'n');
        const std::string newText = "[a]\r\nk=" + newValue + (c.exists ? "\r\nold=1\r\n" : "\r\n");
        const std::string second = folder.file("second.ini");
        const auto reset = [&] {
            for (const std::string& name : NamesIn(folder.path())) {
                fs::remove(folder.file(name));
            }
            if (c.exists) {
                WriteFile(file, oldText);
            }
            if (c.inPlace) {
                ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
            }
        };
        const auto whole = [&](const std::string& now) {
            if (now == oldText || now == newText) {
                return true;
            }
            const std::string text = now.substr(0, now.find_last_not_of(' ') + 1);
            return c.inPlace && (text == oldText || text == newText);
        };
        const std::vector<std::string> alone =
            c.inPlace ? std::vector<std::string>{"second.ini", "settings.ini"}
                      : std::vector<std::string>{"settings.ini"};
        reset();
        int kills = 0;
        const int status = testsupport::KillAtEachSystemCall(
            [&] {
                if (!c.reserves && !FailSystemCalls({SYS_fallocate}, EOPNOTSUPP)) {
                    ::_exit(77);
                }
                ::_exit(put(newValue.c_str(), file) ? 0 : 1);
            },
            {},
            [&](int call) {
                ++kills;
                if (c.exists || fs::exists(file)) {
                    const std::string now = ReadFile(file);
                    EXPECT_TRUE(whole(now))
                        << "killed at call " << call << ": " << now.size() << " bytes";
                }
                EXPECT_TRUE(put(newValue.c_str(), file)) << "after a kill at call " << call;
                EXPECT_EQ(NamesIn(folder.path()), alone) << "after a kill at call " << call;
                reset();
            });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(ReadFile(file) == newText);
        EXPECT_GT(kills, 10) << "the write makes more system calls than that";
    }
}

}  // namespace

// Two programs write one profile, each a key of its own in turn, while a third reads it: no
// write is lost, this program's reads find every key written so far in a whole text, and on
// the rename path so does a reader that takes no lock.
TEST_F(ProfileWrite, TwoWritersAndAReaderNeitherLoseAWriteNorSeeAPartialText) {
    constexpr int kRounds = 200;
    const std::string tail = "[end]\r\nlast=1\r\n";
    const std::string second = folder.file("second.ini");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "renamed over");
        WriteFile(file, "[a]\r\n" + tail);
        fs::remove(second);
        if (inPlace) {
            ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
        }
        std::vector<pid_t> writers;
        for (const char writer : {'x', 'y'}) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int i = 0; i < kRounds; ++i) {
                    if (!put("1", file, writer + std::to_string(i))) {
                        ::_exit(1);
                    }
                }
                ::_exit(0);
            }
            writers.push_back(child);
        }
        int reads = 0;
        int partial = 0;
        int lost = 0;
        int seen = 0;
        std::vector<int> statuses;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (statuses.size() < writers.size() && std::chrono::steady_clock::now() < bound) {
            char keys[8192];
            const int length =
                win16::GetPrivateProfileString("a", nullptr, "", keys, sizeof keys, file.c_str());
            const auto count = static_cast<int>(std::count(keys, keys + length, '\0'));
            char last[8];
            win16::GetPrivateProfileString("end", "last", "", last, sizeof last, file.c_str());
            partial += std::string(last) == "1" ? 0 : 1;
            if (!inPlace) {
                partial += ReadFile(file).ends_with(tail) ? 0 : 1;
            }
            lost += count < seen ? 1 : 0;
            seen = std::max(seen, count);
            ++reads;
            for (pid_t& writer : writers) {
                int status = 0;
                if (writer > 0 && ::waitpid(writer, &status, WNOHANG) == writer) {
                    statuses.push_back(status);
                    writer = -writer;
                }
            }
        }
        for (const pid_t writer : writers) {
            if (writer > 0) {
                ::kill(writer, SIGKILL);
                ::waitpid(writer, nullptr, 0);
            }
        }
        ASSERT_EQ(statuses.size(), 2u) << "the writers did not end";
        for (const int status : statuses) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write was refused";
        }
        EXPECT_EQ(partial, 0) << "of " << reads << " reads";
        EXPECT_EQ(lost, 0) << "reads that found fewer keys than one before, of " << reads;
        int missing = 0;
        for (int i = 0; i < kRounds; ++i) {
            for (const char writer : {'x', 'y'}) {
                char value[8];
                const std::string key = writer + std::to_string(i);
                win16::GetPrivateProfileString("a", key.c_str(), "", value, sizeof value,
                                               file.c_str());
                missing += std::string(value) == "1" ? 0 : 1;
            }
        }
        EXPECT_EQ(missing, 0) << "writes lost";
        EXPECT_TRUE(ReadFile(file).ends_with(tail));
    }
}

// The new text is not known to be on the disk until the flush has succeeded, whichever way
// the file was written.
TEST_F(ProfileWrite, AFailedFlushIsAFailedWriteOnBothPaths) {
    const std::string second = folder.file("second.ini");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "renamed over");
        fs::remove(second);
        if (inPlace) {
            ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(!FailSystemCalls({SYS_fsync, SYS_fdatasync}, EIO) ? 77
                    : put("2", file)                                  ? 0
                                                                      : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "the system refuses a seccomp filter";
        }
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the write was reported done";
    }
}
