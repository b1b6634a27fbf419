/*
 * Checks which file on disk a profile name leads to. A bare name is looked up in the Windows
 * folder without regard to case, while a path with a folder is used in place if the user can write
 * there and is otherwise redirected to a copy below VirtualStore. The fixture points the Windows
 * and configuration folders into a temporary folder through the environment. The tests then set
 * permissions, read and write through the profile functions, and look at the disk to see which
 * file was really used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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
        environment.set("XDG_CONFIG_HOME", folder.file("config"));
        fs::create_directories(folder.file("windows"));
    }

    // Works on section a, as put does. Getting "dflt" back means that no file with that key was
    // found.
    std::string get(const char* key, const std::string& file) {
        char buffer[256];
        GetPrivateProfileString("a", key, "dflt", buffer, sizeof buffer, file.c_str());
        return buffer;
    }
    BOOL put(const char* key, const char* value, const std::string& file) {
        return WritePrivateProfileString("a", key, value, file.c_str());
    }
    // The path must be absolute: it is appended as it stands, and its leading slash separates it
    // from the store's folder.
    std::string stored(const std::string& path) const {
        return folder.file("config/vantrel/VirtualStore") + path;
    }

    testsupport::TempFolder folder;
    testsupport::ScopedEnvironment environment;
};

TEST_F(ProfilePlace, AProfileWithoutAFolderIsFoundWhateverTheCaseOfItsName) {
    for (const char* onDisk : {"WIN.INI", "Win.ini", "win.ini"}) {
        for (const char* asked : {"win.ini", "WIN.INI"}) {
            SCOPED_TRACE(std::string(onDisk) + " asked as " + asked);
            // Emptied for each pair, so the one spelling written next is the only candidate.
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
    // Neither file matches exactly, and capitals sort before small letters in byte order, so
    // WIN.INI is taken.
    EXPECT_EQ(get("k", "Win.Ini"), "capital");
    // A write chooses by the same rule as a read, so the key lands in WIN.INI and no third
    // spelling appears.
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
        const testsupport::PermissionsApply permissions;
        // There is no copy until the first write makes one; after it the same call gives the
        // copy's path.
        EXPECT_EQ(StoredCopy(settings), std::nullopt);
        ASSERT_TRUE(put("k", "mine", settings));
        EXPECT_EQ(get("k", settings), "mine");
        EXPECT_EQ(StoredCopy(settings), stored(settings));
    }
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(ReadFile(stored(settings)), "[a]\r\nk=mine\r\n");

    // Removes the first half's copy, which would otherwise hide the administrator's file.
    fs::remove_all(folder.file("config"));
    // The folder is opened just long enough to put the file in. Afterwards both must be closed,
    // because a writable file would be written in place even in a protected folder.
    ASSERT_EQ(::chmod(installed.c_str(), 0755), 0);
    folder.write("opt/vantrel/vantrel.INI", "[a]\r\nk=administrator's\r\nj=1\r\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    {
        const testsupport::PermissionsApply permissions;
        EXPECT_EQ(get("k", settings), "administrator's") << "read from the file while no copy is";
        // The first write starts the copy from the administrator's whole file and then changes k,
        // so j=1 can still be read although it was never written by the user.
        ASSERT_TRUE(put("k", "mine", settings));
        EXPECT_EQ(get("k", settings), "mine");
        EXPECT_EQ(get("j", settings), "1");
    }
    EXPECT_EQ(ReadFile(settings), "[a]\r\nk=administrator's\r\nj=1\r\n");
    EXPECT_EQ(ReadFile(stored(settings)), "[a]\r\nk=mine\r\nj=1\r\n");
}

TEST_F(ProfilePlace, WritesStayWhereTheyCanBeMadeOrWhereNoFolderIsToBeProtected) {
    const std::string installed = folder.file("opt/vantrel");
    const std::string writable = folder.write("opt/vantrel/writable.INI", "[a]\r\nk=1\r\n");
    // No temporary file can be made beside the settings in such a folder, so a write has to go
    // into the existing file itself.
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.file("windows").c_str(), 0555), 0);
    folder.write("windows/win.ini", "[a]\r\nk=1\r\n");
    {
        const testsupport::PermissionsApply permissions;
        EXPECT_TRUE(put("k", "2", writable)) << "a writable file is written in place";
        // A missing folder is not a protected one, so the write fails instead of being redirected.
        EXPECT_FALSE(put("k", "2", folder.file("missing/x.INI"))) << "a missing folder";
        EXPECT_TRUE(put("k", "2", "win.ini")) << "the Windows folder's own file";
        // This file would have to be created in the closed Windows folder. A bare name gets no
        // copy in the store, so the write simply fails.
        EXPECT_FALSE(put("new", "2", "other.ini")) << "the Windows folder is the user's own";
    }
    EXPECT_EQ(ReadFile(writable), "[a]\r\nk=2\r\n");
    EXPECT_EQ(ReadFile(folder.file("windows/win.ini")), "[a]\r\nk=2\r\n");
    EXPECT_FALSE(fs::exists(folder.file("config"))) << "nothing went to the store";
}

TEST_F(ProfilePlace, TheStoreLiesInTheUsersConfigurationFolder) {
    const std::string installed = folder.file("opt/vantrel");
    fs::create_directories(installed);
    ASSERT_EQ(::chmod(installed.c_str(), 0555), 0);
    // Without this variable the store falls back to .config below HOME, so both have to be set up
    // here.
    environment.unset("XDG_CONFIG_HOME");
    environment.set("HOME", folder.file("home"));
    {
        const testsupport::PermissionsApply permissions;
        ASSERT_TRUE(put("k", "1", folder.file("opt/./vantrel/../vantrel/x.INI")));
    }
    EXPECT_EQ(ReadFile(folder.file("home/.config/vantrel/VirtualStore") + installed + "/x.INI"),
              "[a]\r\nk=1\r\n");
}

}  // namespace
