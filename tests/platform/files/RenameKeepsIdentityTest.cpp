/*
 * Checks when RenameKeepsIdentity answers that a file may be replaced by renaming a new one over
 * it. The tests vary the kind of file, the number of its names, the folder's write permission, and
 * the owner and group. The ownership test needs root: it asks about each file once as root and
 * once, through AsUser, in a child that has become another user.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/Replacement.h"
#include "testsupport/PermissionsApply.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using files::RenameKeepsIdentity;
using testsupport::TempFolder;

TEST(RenameKeepsIdentity, OnlyForAnOrdinaryFileWithOneNameOrAMissingOne) {
    TempFolder folder;
    const std::string plain = folder.write("plain.ini", "x");
    const std::string linked = folder.write("linked.ini", "x");
    // The hard link raises the link count of linked.ini to 2, while the symbolic link below leaves
    // that of plain.ini at 1.
    ASSERT_EQ(::link(linked.c_str(), folder.file("second-name.ini").c_str()), 0);
    ASSERT_EQ(::symlink(plain.c_str(), folder.file("symbolic.ini").c_str()), 0);
    fs::create_directory(folder.file("folder.ini"));

    EXPECT_TRUE(RenameKeepsIdentity(plain));
    EXPECT_TRUE(RenameKeepsIdentity(folder.file("missing.ini")));
    EXPECT_FALSE(RenameKeepsIdentity(linked)) << "the second name would keep the old text";
    EXPECT_FALSE(RenameKeepsIdentity(folder.file("symbolic.ini"))) << "the link would be replaced";
    EXPECT_FALSE(RenameKeepsIdentity(folder.file("folder.ini")));
}

TEST(RenameKeepsIdentity, NotInAFolderThatTheProcessMayNotWrite) {
    TempFolder folder;
    const std::string file = folder.write("locked/settings.ini", "x");
    // A rename changes the folder, not the file, so it is the folder that loses its write
    // permission. The file is written first, as 0555 bars new entries.
    ASSERT_EQ(::chmod(folder.file("locked").c_str(), 0555), 0);
    const testsupport::PermissionsApply permissions;
    EXPECT_FALSE(RenameKeepsIdentity(file));
    EXPECT_FALSE(RenameKeepsIdentity(folder.file("locked/missing.ini")));
}

// Runs `check` as another user, in a child process, and gives back what it answered.
bool AsUser(uid_t user, gid_t group, const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups go first, because after setuid the process has no right left to change them.
        // _exit ends the child without the exit handlers and buffered output it copied from the
        // parent. Status 2 means that the switch failed, 1 true and 0 false.
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
            ::_exit(2);
        }
        ::_exit(check() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not switch";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(RenameKeepsIdentity, OwnerAndGroupMustBeTheProcesssOwnUnlessItMayGiveAnyOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may make files of other users";
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    TempFolder folder;
    // Every user may write in this folder, so for nobody the answer turns on the file's owner and
    // group.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        bool keptByNobody;
    };
    const Case cases[] = {
        {"nobodys.ini", kNobody, kNogroup, true},
        {"roots.ini", 0, 0, false},
        {"nobodys-in-roots-group.ini", kNobody, 0, false},
        {"roots-in-nobodys-group.ini", 0, kNogroup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.write(c.name, "x");
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        EXPECT_TRUE(RenameKeepsIdentity(file)) << "root may give the new file any owner";
        EXPECT_EQ(AsUser(kNobody, kNogroup, [&] { return RenameKeepsIdentity(file); }),
                  c.keptByNobody);
    }
}

}  // namespace
