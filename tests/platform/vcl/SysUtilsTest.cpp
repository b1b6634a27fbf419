/*
 * Checks the path, file and date functions against tables of expected results and against real
 * files in a temporary folder. The path cases are pure string work, so their paths need not exist,
 * while the file cases first build folders, permissions and store copies and then ask FileExists
 * about them. The date cases run the encoding both ways over one table, and the last one reads the
 * current day from the fake desktop, whose clock the test sets itself.
 */
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/PermissionsApply.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VclTest.h"

namespace vcl::test {
namespace {

namespace fs = std::filesystem;

// One row of expectations for a path. In each row name and folder are the two halves of the split,
// so folder followed by name gives the path back.
struct PathCase {
    const char* path;
    const char* name;
    const char* folder;
    const char* settings;
};

TEST(Paths, NameFolderAndExtensionSplitAtTheLastSlash) {
    // Only a dot after the last slash starts an extension: in /opt/v1.2/vantrel the dot belongs to
    // the folder and .INI is appended, while board.tar.hgl loses just .hgl. A backslash does not
    // separate, so the C: path is all name with an empty folder.
    const PathCase cases[] = {
        {"/opt/tools/vantrel.exe", "vantrel.exe", "/opt/tools/", "/opt/tools/vantrel.INI"},
        {"/opt/tools/vantrel", "vantrel", "/opt/tools/", "/opt/tools/vantrel.INI"},
        {"/opt/v1.2/vantrel", "vantrel", "/opt/v1.2/", "/opt/v1.2/vantrel.INI"},
        {"/plots/board.tar.hgl", "board.tar.hgl", "/plots/", "/plots/board.tar.INI"},
        {"vantrel", "vantrel", "", "vantrel.INI"},
        {"/plots/", "", "/plots/", "/plots/.INI"},
        {"C:\\TOOLS\\VANTREL.EXE", "C:\\TOOLS\\VANTREL.EXE", "", "C:\\TOOLS\\VANTREL.INI"},
        {"", "", "", ".INI"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ChangeFileExt(c.path, ".INI"), c.settings);
    }
}

TEST(Paths, FileExistsOnlyForRegularFiles) {
    testsupport::TempFolder folder;
    const std::string file = folder.write("plot.hgl", "IN;");
    ::mkdir(folder.file("sub").c_str(), 0755);
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder.file("sub")));
    EXPECT_FALSE(FileExists(folder.file("missing")));
    // This path exists but is a character device, so mere existence is not enough.
    EXPECT_FALSE(FileExists("/dev/null"));
}

// The test before the settings file's first write asks about the file that the profile
// functions write, also when they keep it in the per-user store.
TEST(Paths, FileExistsSeesTheStoresCopyOfAFileInAProtectedFolder) {
    testsupport::TempFolder folder;
    testsupport::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", folder.file("config"));
    const std::string settings = folder.file("opt/vantrel.INI");
    const std::string unprotected = folder.file("home/vantrel.INI");
    fs::create_directories(folder.file("home"));
    fs::create_directories(folder.file("opt"));
    // Without write permission on the folder the missing file could not be created there, which is
    // what makes a copy in the store count.
    ASSERT_EQ(::chmod(folder.file("opt").c_str(), 0555), 0);
    const testsupport::PermissionsApply permissions;
    EXPECT_FALSE(FileExists(settings));
    // The store mirrors the whole absolute path; settings begins with a slash, so joining the
    // strings is enough.
    folder.write("config/vantrel/VirtualStore" + settings, "");
    folder.write("config/vantrel/VirtualStore" + unprotected, "");
    EXPECT_TRUE(FileExists(settings));
    EXPECT_FALSE(FileExists(unprotected)) << "where a file can be written, the store has no say";
}

TEST(Dates, EncodeAndDecodeRoundTrip) {
    struct Case {
        std::uint16_t year, month, day;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},
        {1900, 1, 1, 2},
        {2000, 2, 29, 36585},
        {2026, 3, 14, 46095},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
        std::uint16_t year = 0, month = 0, day = 0;
        // The added 0.75 is 18:00 on the same day. It must be dropped, not rounded: 36585.75 is
        // still 29 February 2000.
        DecodeDate(c.serial + 0.75, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

class DateOnDesktop : public testsupport::VclTest {};

TEST_F(DateOnDesktop, TodayComesFromTheDesktopsLocalTime) {
    // One second before the year ends, so rounding up would show as 2027.
    screen().date = desktop::CivilTime{2026, 12, 31, 23, 59, 59};
    std::uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    // Equality with a whole number shows that the time of day is left out.
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 31));
}

}  // namespace
}  // namespace vcl::test
