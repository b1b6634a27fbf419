/*
 * Checks which file on disk a profile read or write ends up using: the one named, a differently
 * cased one in the Windows folder, or a copy in the per-user store. Each test lays out files and
 * mode bits in a temporary folder, makes the profile calls, mostly through the fixture's get and
 * put, then reads the files back directly. Environment variables steer the lookup, so they are set
 * before the first profile call. The last test mounts and writes in a forked child and judges the
 * result from the parent.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/PermissionsApply.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "win16/Profile.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NamesIn;
using testsupport::ReadFile;
using namespace win16;

class ProfilePlace : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("VANTREL_WINDIR", folder.file("windows"));
        // The config folder is named but not created, so a test can take its existence as a sign
        // that something went to the store.
        environment.set("XDG_CONFIG_HOME", folder.file("config"));
        fs::create_directories(folder.file("windows"));
    }

    std::string get(const char* key, const std::string& file) {
        // A key that is not found reads as "dflt", a value that no test stores, so a miss cannot
        // pass for a hit.
        char buffer[256];
        GetPrivateProfileString("a", key, "dflt", buffer, sizeof buffer, file.c_str());
        return buffer;
    }
    BOOL put(const char* key, const char* value, const std::string& file) {
        return WritePrivateProfileString("a", key, value, file.c_str());
    }
    // The original's absolute path is appended whole, and its leading slash is the only separator.
    std::string stored(const std::string& path) const {
        return folder.file("config/vantrel/VirtualStore") + path;
    }

    // Members are destroyed in reverse order, so the environment object goes before the folder
    // that its variables point into.
    testsupport::TempFolder folder;
    testsupport::ScopedEnvironment environment;
};

TEST_F(ProfilePlace, AProfileWithoutAFolderIsFoundWhateverTheCaseOfItsName) {
    for (const char* onDisk : {"WIN.INI", "Win.ini", "win.ini"}) {
        for (const char* asked : {"win.ini", "WIN.INI"}) {
            SCOPED_TRACE(std::string(onDisk) + " asked as " + asked);
            // Clearing the folder leaves one spelling on disk for each of the six pairs; a
            // leftover from the round before could otherwise answer the read.
            fs::remove_all(folder.file("windows"));
            folder.write(std::string("windows/") + onDisk, "[a]\r\nk=1\r\n");
            EXPECT_EQ(get("k", asked), "1");
            ASSERT_TRUE(put("k", "2", asked));
            EXPECT_EQ(NamesIn(folder.file("windows")), std::vector<std::string>{onDisk})
                << "written back to the same file, never to a second one";
            EXPECT_EQ(ReadFile(folder.file(std::string("windows/") + onDisk)), "[a]\r\nk=2\r\n");
        }
    }
}

TEST_F(ProfilePlace, OfSeveralSpellingsTheOneAskedForWinsElseTheFirstInByteOrder) {
    folder.write("windows/win.ini", "[a]\r\nk=small\r\n");
    folder.write("windows/WIN.INI", "[a]\r\nk=capital\r\n");
    EXPECT_EQ(get("k", "win.ini"), "small");
    EXPECT_EQ(get("k", "WIN.INI"), "capital");
    // Neither file matches this spelling exactly, so byte order decides: 'W' is 0x57 and 'w' is
    // 0x77, which puts WIN.INI first.
    EXPECT_EQ(get("k", "Win.Ini"), "capital");
    // A write makes the same choice as a read: the key is added to WIN.INI, and no third file
    // appears.
    ASSERT_TRUE(put("new", "x", "Win.ini"));
    EXPECT_EQ(NamesIn(folder.file("windows")), (std::vector<std::string>{"WIN.INI", "win.ini"}));
    EXPECT_EQ(ReadFile(folder.file("windows/WIN.INI")), "[a]\r\nk=capital\r\nnew=x\r\n");
}

// An installed program keeps its settings beside itself, in a folder that its users may not
// write: their settings live in the per-user store, and a file that the administrator put
// there is the default that every user starts from.
TEST_F(ProfilePlace, AFileInAFolderTheUserMayNotWriteLivesInThePerUserStore) {
    const std::string installed = folder.file("opt/vantrel");
    const std::string settings = installed + "/vantrel.INI";
    fs::create_directories(installed);
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    {
        // Mode bits alone do not stop root, so the calls under test run in this guard's scope,
        // while the set-up and the final reads stay outside it.
        const testsupport::PermissionsApply permissions;
        // An unwritable folder alone makes no copy; one is reported only after the write below.
        EXPECT_EQ(StoredCopy(settings), std::nullopt);
        ASSERT_TRUE(put("k", "mine", settings));
        EXPECT_EQ(get("k", settings), "mine");
        EXPECT_EQ(StoredCopy(settings), stored(settings));
    }
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(ReadFile(stored(settings)), "[a]\r\nk=mine\r\n");

    // The copy from the first half would hide the administrator's file, so the store is emptied.
    // The folder is opened to 0755 just long enough to place that file, then closed again.
    fs::remove_all(folder.file("config"));
    ASSERT_EQ(::chmod(installed.c_str(), 0755), 0);
    folder.write("opt/vantrel/vantrel.INI", "[a]\r\nk=administrator's\r\nj=1\r\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    {
        const testsupport::PermissionsApply permissions;
        EXPECT_EQ(get("k", settings), "administrator's") << "read from the file while no copy is";
        ASSERT_TRUE(put("k", "mine", settings));
        EXPECT_EQ(get("k", settings), "mine");
        // The user wrote only k, so j shows that the copy took over the administrator's other keys
        // too.
        EXPECT_EQ(get("j", settings), "1");
    }
    EXPECT_EQ(ReadFile(settings), "[a]\r\nk=administrator's\r\nj=1\r\n");
    EXPECT_EQ(ReadFile(stored(settings)), "[a]\r\nk=mine\r\nj=1\r\n");
}

TEST_F(ProfilePlace, WritesStayWhereTheyCanBeMadeOrWhereNoFolderIsToBeProtected) {
    const std::string installed = folder.file("opt/vantrel");
    const std::string writable = folder.write("opt/vantrel/writable.INI", "[a]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.file("windows").c_str(), 0555), 0);
    folder.write("windows/win.ini", "[a]\r\nk=1\r\n");
    {
        const testsupport::PermissionsApply permissions;
        EXPECT_TRUE(put("k", "2", writable)) << "a writable file is written in place";
        EXPECT_FALSE(put("k", "2", folder.file("missing/x.INI"))) << "a missing folder";
        EXPECT_TRUE(put("k", "2", "win.ini")) << "the Windows folder's own file";
        EXPECT_FALSE(put("new", "2", "other.ini")) << "the Windows folder is the user's own";
    }
    EXPECT_EQ(ReadFile(writable), "[a]\r\nk=2\r\n");
    EXPECT_EQ(ReadFile(folder.file("windows/win.ini")), "[a]\r\nk=2\r\n");
    EXPECT_FALSE(fs::exists(folder.file("config"))) << "nothing went to the store";
}

// The store lies where the XDG base directory rules put the user's configuration, which a
// relative XDG_CONFIG_HOME does not name; a default beside the executable that cannot be read
// is no default, and the user's copy starts without it.
TEST_F(ProfilePlace, TheStoreLiesInTheUsersConfigurationFolderAndDoesWithoutABrokenDefault) {
    // What lies at the settings path before the user's first write; only Readable is expected to
    // pass its j=1 on to the copy.
    enum class Default { None, Readable, Unreadable, Folder };
    const struct {
        const char* what;
        std::optional<std::string> config;  // XDG_CONFIG_HOME, else unset
        Default administrators;
        std::string store;  // under the test's folder
        std::string text;
    } cases[] = {
        {"set", folder.file("config"), Default::None, "config", "[a]\r\nk=mine\r\n"},
        {"unset", std::nullopt, Default::None, "home/.config", "[a]\r\nk=mine\r\n"},
        {"relative", "config", Default::None, "home/.config", "[a]\r\nk=mine\r\n"},
        {"a default", folder.file("config"), Default::Readable, "config",
         "[a]\r\nj=1\r\nk=mine\r\n"},
        {"an unreadable default", folder.file("config"), Default::Unreadable, "config",
         "[a]\r\nk=mine\r\n"},
        {"a folder in the default's place", folder.file("config"), Default::Folder, "config",
         "[a]\r\nk=mine\r\n"},
    };
    const std::string installed = folder.file("opt/vantrel");
    const std::string settings = installed + "/x.INI";
    // The working folder comes back however the test ends.
    const struct WorkingFolder {
        // Captured on construction, so this object has to exist before the working folder is
        // changed below.
        fs::path started = fs::current_path();
        ~WorkingFolder() { fs::current_path(started); }
    } workingFolder;
    fs::create_directories(folder.file("cwd"));
    // Were the relative value "config" used as it stands, the store would appear in here, and the
    // check that this folder stays empty would fail.
    fs::current_path(folder.file("cwd"));
    environment.set("HOME", folder.file("home"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the installed folder at 0555, which would keep an ordinary user
        // from deleting its contents. The chmod results are ignored because some of these folders
        // may not exist yet.
        for (const char* made : {"config", "home", "opt"}) {
            ::chmod(folder.file(made).c_str(), 0700);
            ::chmod(installed.c_str(), 0700);
            fs::remove_all(folder.file(made));
        }
        fs::create_directories(installed);
        if (c.administrators == Default::Folder) {
            fs::create_directories(settings);
        } else if (c.administrators != Default::None) {
            folder.write("opt/vantrel/x.INI", "[a]\r\nj=1\r\n");
            ASSERT_EQ(
                ::chmod(settings.c_str(), c.administrators == Default::Readable ? 0444 : 0000), 0);
        }
        ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
        if (c.config) {
            environment.set("XDG_CONFIG_HOME", *c.config);
        } else {
            environment.unset("XDG_CONFIG_HOME");
        }
        // Hides the fixture's stored(), which assumes the config folder and so does not fit the
        // cases that expect home/.config.
        const std::string stored = folder.file(c.store) + "/vantrel/VirtualStore" + settings;
        {
            const testsupport::PermissionsApply permissions;
            // The dotted path must reduce to the plain one, or one file could have two copies. The
            // store path is given even before a copy exists, unlike with StoredCopy.
            EXPECT_EQ(ProfilePath(folder.file("opt/./vantrel/../vantrel/x.INI").c_str()), stored);
            ASSERT_TRUE(put("k", "mine", settings));
            EXPECT_EQ(get("k", settings), "mine");
        }
        EXPECT_EQ(ReadFile(stored), c.text);
        EXPECT_EQ(NamesIn(folder.file("cwd")), std::vector<std::string>{})
            << "nothing lands in the working folder";
    }
    ::chmod(installed.c_str(), 0700);
}

}  // namespace

// A read-only file system (an AppImage, a read-only /usr) keeps the user out of the folder as
// its permissions would. The folder is a small read-only tmpfs in a mount namespace of a child
// of its own, so nothing stays mounted.
TEST_F(ProfilePlace, AFileOnAReadOnlyFileSystemLivesInThePerUserStore) {
    const std::string installed = folder.file("opt/vantrel");
    const std::string settings = installed + "/x.INI";
    // The mode bits stay writable here, so it is the read-only mount alone that refuses the write.
    fs::create_directories(installed);
    constexpr int kCannotMount = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it never runs the fixture's destructors on
    // the folder it shares with the parent.
    if (child == 0) {
        // Mounts are made private first, since a shared mount would pass the tmpfs on to the
        // parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("vantrel-test", installed.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(kCannotMount);
        }
        // The default has to be written while the tmpfs is still writable; the remount below then
        // closes it.
        folder.write("opt/vantrel/x.INI", "[a]\r\nj=1\r\n");
        if (::mount(nullptr, installed.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::_exit(kCannotMount);
        }
        ::_exit(put("k", "mine", settings) && get("k", settings) == "mine" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) {
        GTEST_SKIP() << "no read-only mount can be made here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was refused";
    // The store lies outside the mount, so the child's copy outlives it, with j taken from the
    // file on the tmpfs.
    EXPECT_EQ(ReadFile(stored(settings)), "[a]\r\nj=1\r\nk=mine\r\n");
    EXPECT_EQ(NamesIn(installed), std::vector<std::string>{}) << "the mount is gone";
}
