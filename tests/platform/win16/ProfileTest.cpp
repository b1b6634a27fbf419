/*
 * Checks reading, listing, writing and deleting in INI files down to the exact bytes. A test
 * writes a file, calls the profile functions mostly through the fixture's get, keys and put, and
 * compares the returned values or the whole file afterwards, so untouched lines and line ends are
 * checked along with the changed one. Names match without regard to ASCII case or surrounding
 * blanks. The last tests turn to permissions, links, writes that fail, and the folder that a bare
 * file name leads to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/PermissionsApply.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "win16/Profile.h"

namespace {

namespace fs = std::filesystem;
using namespace win16;

class Profile16 : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is only named and not created, because one test checks that the first write
        // makes it.
        environment.set("VANTREL_WINDIR", folder.file("windows"));
        file = folder.file("settings.ini");
    }

    // Binary mode lets each CR and LF reach the disk exactly as the test spells it.
    void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string get(const char* section, const char* key, const char* def = "dflt",
                    int size = 256) {
        // Filled with a sign other than zero, so the string ends only where the function itself
        // put a zero.
        std::vector<char> buffer(static_cast<std::size_t>(size), '#');
        const int length =
            GetPrivateProfileString(section, key, def, buffer.data(), size, file.c_str());
        // The returned length leaves out the final zero, so it must equal strlen, for cut values
        // and defaults too.
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.data())));
        return buffer.data();
    }
    // The key list as the names it holds, and the length it returned.
    std::pair<std::vector<std::string>, int> keys(const char* section, int size) {
        // One byte more than the size passed on; it must still hold its filler afterwards.
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
        // A null key asks for the names of the section's keys. Each ends in a zero and one further
        // zero ends the list, so the loop below stops at an empty name.
        const int length =
            GetPrivateProfileString(section, nullptr, "", buffer.data(), size, file.c_str());
        std::vector<std::string> names;
        for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) {
            names.emplace_back(p);
        }
        EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "wrote past the buffer";
        return {names, length};
    }
    BOOL put(const char* section, const char* key, const char* value) {
        return WritePrivateProfileString(section, key, value, file.c_str());
    }

    testsupport::TempFolder folder;
    testsupport::ScopedEnvironment environment;
    std::string file;
};

TEST_F(Profile16, ReadsWithoutRegardToCaseAndTheFirstMatchWins) {
    writeFile(
        "[Time]\r\nSplashTime = 20 \r\nsplashtime=30\r\n"
        "Empty=\r\nNoEquals\r\n; Comment=1\r\n[time]\r\nShiftTime=7\r\n"
        "[HPGL Dir]\r\nInitial=a=b\r\n[\xC9t\xE9]\r\nk=1\r\n");
    // The blanks around the value go, and the first of the two spellings wins, so this is 20 and
    // not 30.
    EXPECT_EQ(get("TIME", "SPLASHTIME"), "20");
    // A key with nothing after the equals sign exists with an empty value, so the default is not
    // used. A line without the sign is no key at all and does give the default.
    EXPECT_EQ(get("Time", "Empty"), "");
    EXPECT_EQ(get("Time", "NoEquals"), "dflt");
    EXPECT_EQ(get("Time", "; Comment"), "dflt");
    EXPECT_EQ(get("Time", "ShiftTime"), "dflt") << "only the first [Time] counts";
    // Only the first equals sign splits the line; the second belongs to the value.
    EXPECT_EQ(get("hpgl dir", "initial"), "a=b");
    EXPECT_EQ(get("\xC9t\xE9", "k"), "1");
    EXPECT_EQ(get("\xE9t\xE9", "k"), "dflt") << "only a to z are folded";
    // A null default counts as an empty one.
    EXPECT_EQ(get("Missing", "k", nullptr), "");
    file = folder.file("absent.ini");
    EXPECT_EQ(get("Time", "SplashTime"), "dflt");
}

TEST_F(Profile16, CutsValuesToTheBuffer) {
    writeFile("[HPGL Dir]\nInitial=" + std::string(300, 'v') + "\n");
    // A buffer of 256 holds 255 characters and the zero. In the same way size 4 leaves three
    // characters and size 1 only the zero.
    EXPECT_EQ(get("HPGL Dir", "Initial"), std::string(255, 'v'));
    EXPECT_EQ(get("HPGL Dir", "Initial", "", 4), "vvv");
    EXPECT_EQ(get("HPGL Dir", "Initial", "", 1), "");
    // The default is cut by the same rule as a value from the file.
    EXPECT_EQ(get("HPGL Dir", "Missing", "defaultvalue", 5), "defa");
}

TEST_F(Profile16, ListsKeyNamesThatFitWhole) {
    writeFile(
        "[Devices]\nHP LaserJet=HPPCL,LPT1:\nPlotter=HPGL,COM1:\nhp laserjet=dup\n"
        "[Other]\nx=1\n[Empty]\n");
    auto [all, allLength] = keys("devices", 100);
    // Listing does not merge names that differ only in case, although reading would find just the
    // first.
    EXPECT_EQ(all, (std::vector<std::string>{"HP LaserJet", "Plotter", "hp laserjet"}));
    EXPECT_EQ(allLength, 12 + 8 + 12) << "every name with its zero, not the final zero";

    // "HP LaserJet\0" takes 12 bytes and the list's zero one more; "Plotter\0" would need 21.
    for (int size : {13, 20}) {
        auto [names, length] = keys("Devices", size);
        EXPECT_EQ(names, std::vector<std::string>{"HP LaserJet"}) << size;
        EXPECT_EQ(length, 12) << size;
    }
    // 12 + 8 for the names and 1 for the list's zero is 21, the exact fit.
    EXPECT_EQ(keys("Devices", 21).first, (std::vector<std::string>{"HP LaserJet", "Plotter"}));
    // The name fits with its own zero but leaves no room for the list's, so it is left out whole
    // and not cut.
    EXPECT_TRUE(keys("Devices", 12).first.empty());
    EXPECT_TRUE(keys("Empty", 100).first.empty());
    EXPECT_EQ(keys("Missing", 100).second, 0);
}

TEST_F(Profile16, WritesKeepOtherLinesAndTheFilesLineEnds) {
    // The last line has no line end, so the write of New must first supply one, or both keys would
    // run together.
    const std::string crlf =
        "; settings\r\n[Time]\r\nSplashTime=50\r\nCheckTime = 100\r\n\r\n[Options]\r\nDateIcon=1";
    writeFile(crlf);
    // The key keeps the spelling it has in the file, while the blanks around the equals sign go.
    ASSERT_TRUE(put("time", "checktime", "7"));
    // A new key goes after the section's last line with text, so the blank line before [Options]
    // stays a separator.
    ASSERT_TRUE(put("Time", "ShiftTime", "600"));
    ASSERT_TRUE(put("Options", "New", "x"));
    // A section that does not exist yet is appended at the end, after a blank line.
    ASSERT_TRUE(put("HPGL Pos", "Top", "200"));
    EXPECT_EQ(testsupport::ReadFile(file),
              "; settings\r\n[Time]\r\nSplashTime=50\r\nCheckTime=7\r\nShiftTime=600\r\n\r\n"
              "[Options]\r\nDateIcon=1\r\nNew=x\r\n\r\n[HPGL Pos]\r\nTop=200\r\n");

    // The added lines, the blank one included, take LF from the file and not a fixed CR LF.
    writeFile("[a]\nk=1\n");
    ASSERT_TRUE(put("b", "k", "2"));
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\nk=1\n\n[b]\nk=2\n");
}

TEST_F(Profile16, LinesEndInCrLfLfOrALoneCrAndAWriteKeepsTheFilesEnding) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        writeFile("[a]" + end + "k=1" + end + end + "[b]" + end + "x=2" + end);
        EXPECT_EQ(get("a", "k"), "1");
        EXPECT_EQ(get("b", "x"), "2");
        EXPECT_EQ(keys("a", 100).first, std::vector<std::string>{"k"});
        ASSERT_TRUE(put("a", "j", "3"));
        EXPECT_EQ(testsupport::ReadFile(file),
                  "[a]" + end + "k=1" + end + "j=3" + end + end + "[b]" + end + "x=2" + end);
    }
    // All three endings in one file. After x=2 a lone CR ends the line and the CR LF behind it
    // makes an empty one, so y=3 still belongs to [b].
    writeFile("[a]\rk=1\n[b]\r\nx=2\r\r\ny=3");
    EXPECT_EQ(get("a", "k"), "1");
    EXPECT_EQ(get("b", "x"), "2");
    EXPECT_EQ(get("b", "y"), "3");
    ASSERT_TRUE(put("b", "x", "4"));
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\rk=1\n[b]\r\nx=4\r\r\ny=3")
        << "each line keeps its own end";
}

TEST_F(Profile16, AValueInMatchingQuotesComesBackWithoutThem) {
    // One pair of the same quote at both ends is taken off, so "a"b" gives a"b. A lone quote is
    // first and last at once but no pair. Blanks outside the quotes are trimmed beforehand, and
    // those inside are kept.
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"\"30\"", "30"},       {"'30'", "30"},
        {" \"a b\" ", "a b"},   {"\" padded \"", " padded "},
        {"\"\"", ""},           {"\"a\"b\"", "a\"b"},
        {"\"", "\""},           {"\"30'", "\"30'"},
        {"'30\"", "'30\""},     {"\"30", "\"30"},
        {"x\"30\"", "x\"30\""},
    };
    for (const auto& c : cases) {
        writeFile(std::string("[Time]\r\nSplashTime=") + c.written + "\r\n");
        EXPECT_EQ(get("Time", "SplashTime"), c.read) << c.written;
    }
}

TEST_F(Profile16, NamesPassedWithBlanksAroundThemAreTrimmedAsTheFilesNamesAre) {
    writeFile("[ b ]\r\n k = 1 \r\n");
    EXPECT_EQ(get(" b ", "\tk "), "1");
    EXPECT_EQ(keys(" b\t", 100).first, std::vector<std::string>{"k"});
    // The key's line is written anew without blanks, while the header [ b ] is not touched.
    ASSERT_TRUE(put(" b ", " k ", "2"));
    ASSERT_TRUE(put("\tb", " j", "3"));
    ASSERT_TRUE(put(" c ", " n ", "4"));
    EXPECT_EQ(testsupport::ReadFile(file), "[ b ]\r\nk=2\r\nj=3\r\n\r\n[c]\r\nn=4\r\n");
    // A null value deletes the key and leaves its section standing empty; a null key, as in the
    // next call, deletes the whole section.
    ASSERT_TRUE(put(" c ", " n ", nullptr));
    ASSERT_TRUE(put(" b ", nullptr, nullptr));
    // The blank line that stood between the sections went with [ b ].
    EXPECT_EQ(testsupport::ReadFile(file), "[c]\r\n");
}

TEST_F(Profile16, DeletesKeysAndSections) {
    writeFile("[a]\nk=1\nK=2\nj=3\n[b]\nx=1\n[A]\nk=4\n");
    // Deleting takes both k and K from the first [a], as they are one name. The later [A] is not
    // searched, so its k=4 stays.
    ASSERT_TRUE(put("a", "k", nullptr));
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\nj=3\n[b]\nx=1\n[A]\nk=4\n");
    // Deleting a whole section reaches further than deleting a key: both [a] and [A] go.
    ASSERT_TRUE(put("A", nullptr, nullptr));
    EXPECT_EQ(testsupport::ReadFile(file), "[b]\nx=1\n");
    // Deleting what is not there counts as success and leaves the file as it was.
    EXPECT_TRUE(put("missing", nullptr, nullptr));
    EXPECT_TRUE(put("b", "missing", nullptr));
    EXPECT_EQ(testsupport::ReadFile(file), "[b]\nx=1\n");
}

TEST_F(Profile16, RefusesWhatWouldBreakTheFilesLines) {
    writeFile("[a]\r\nk=1\r\n");
    // A line end in a name or value would start a line of its own, even a new section. A closing
    // bracket would end the header early, an equals sign would move the split, and a leading
    // bracket or semicolon would turn the key into a header or comment. The last row shows that
    // deleting checks the section's name too.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refusals[] = {
        {"a", "k", "1\r\n[evil]"},
        {"a", "k", "1\n"},
        {"a", "k\nx", "1"},
        {"a\r", "k", "1"},
        {"a]", "k", "1"},
        {"a", "k=", "1"},
        {"a", "", "1"},
        {"a", " ", "1"},
        {"a", "[b", "1"},
        {"a", ";k", "1"},
        {nullptr, "k", "1"},
        {"a\n", nullptr, nullptr},
    };
    for (const auto& refusal : refusals) {
        EXPECT_FALSE(put(refusal.section, refusal.key, refusal.value))
            << (refusal.section ? refusal.section : "(null)") << " "
            << (refusal.key ? refusal.key : "(null)");
    }
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\r\nk=1\r\n");
}

TEST_F(Profile16, AWriteReplacesTheFileWholeAndKeepsItsPermissions) {
    writeFile("[a]\nk=1\n");
    // A mode that a newly made file does not usually get, so a replacement that failed to take it
    // over would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Holds the permission bits, not an inode number.
    const auto inodeBefore = fs::status(file).permissions();
    ASSERT_TRUE(put("a", "k", "2"));
    EXPECT_EQ(fs::status(file).permissions(), inodeBefore);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"}) << "no temporary file is left";

    const fs::path link = folder.path() / "link.ini";
    fs::create_symlink(file, link);
    // Replacing the link's own name would turn it into a plain file, so the write has to follow
    // the link to its target first.
    ASSERT_TRUE(WritePrivateProfileString("a", "k", "3", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link)) << "the link still points at the file";
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\nk=3\n");
}

TEST_F(Profile16, AWriteThatCannotBeMadeFailsAndLeavesTheOldFile) {
    const std::string inMissingFolder = folder.file("no/such.ini");
    // A missing folder in the given path is not created, unlike the Windows folder for a bare
    // name.
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "1", inMissingFolder.c_str()));

    fs::create_directory(folder.path() / "dir.ini");
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "1", (folder.path() / "dir.ini").c_str()));
    char buffer[16];
    // A directory has no keys to read, so the default "d" comes back with its length of 1.
    EXPECT_EQ(GetPrivateProfileString("a", "k", "d", buffer, sizeof buffer,
                                      (folder.path() / "dir.ini").c_str()),
              1);

    writeFile("[a]\nk=1\n");
    // The folder is still writable, so a replacement by renaming would succeed; the write is
    // refused only because the file's own mode is respected.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    {
        const testsupport::PermissionsApply permissions;
        EXPECT_FALSE(put("a", "k", "2")) << "a read-only file is not replaced";
    }
    EXPECT_EQ(testsupport::ReadFile(file), "[a]\nk=1\n");
}

TEST_F(Profile16, NamesWithoutAFolderLiveInTheWindowsFolderMadeOnTheFirstWrite) {
    EXPECT_EQ(WindowsFolder(), folder.file("windows"));
    EXPECT_EQ(ProfilePath("win.ini"), folder.file("windows/win.ini"));
    // Asking for the paths above created nothing; the write below makes the folder, and its new
    // file gets CR LF.
    EXPECT_FALSE(fs::exists(folder.path() / "windows"));
    ASSERT_TRUE(WritePrivateProfileString("windows", "device", "P,drv,port", "win.ini"));
    EXPECT_EQ(testsupport::ReadFile(folder.file("windows/win.ini")),
              "[windows]\r\ndevice=P,drv,port\r\n");
    char buffer[64];
    // The value P,drv,port has 10 characters, and the names match in spite of their capitals.
    EXPECT_EQ(GetPrivateProfileString("Windows", "Device", "", buffer, sizeof buffer, "win.ini"),
              10);
}

TEST_F(Profile16, TheWindowsFolderFollowsTheEnvironment) {
    // This variable comes before the others, so it has to go before they can decide.
    environment.unset("VANTREL_WINDIR");
    const char* home = std::getenv("HOME");
    environment.set("XDG_CONFIG_HOME", "/config");
    // The folder is worked out anew at each call, so a change in the running process counts at
    // once.
    EXPECT_EQ(WindowsFolder(), "/config/vantrel");
    environment.unset("XDG_CONFIG_HOME");
    // An unset HOME is taken as empty, which leaves a path beginning with /.config.
    EXPECT_EQ(WindowsFolder(), std::string(home ? home : "") + "/.config/vantrel");
}

}  // namespace
