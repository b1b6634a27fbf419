/*
 * Tests TIniFile on real files in a temporary folder: how texts become integers and booleans,
 * where texts, names and key lists are cut, and what a refused write reports. Most tests write a
 * file with settings(), open it by path and read it back through the same object. Unreadable or
 * missing values show themselves by returning the default that the caller passed. Refused writes
 * raise EIniFileException, whose message names the file concerned.
 */
#include "vcl/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testsupport/PermissionsApply.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "vcl/Exceptions.h"
#include "win16/Testing.h"

namespace vcl::test {
namespace {

class IniFile : public ::testing::Test {
protected:
    // Each test starts with the win16 layer reset, so that nothing it holds from an earlier test
    // affects the next.
    void SetUp() override { win16::testing::Reset(); }
    // Replaces VANTREL.INI and returns its path, ready for the TIniFile constructor.
    std::string settings(const std::string& text) { return folder_.write("VANTREL.INI", text); }
    testsupport::TempFolder folder_;
};

TEST_F(IniFile, IntegersFollowTheHexadecimalAndWholeTextRules) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // A row that expects 50 gets the default, as the whole text must be a number: "30s" is not
    // read as 30. Hexadecimal may fill all 32 bits, so "$FFFFFFFF" is -1, while "$100000000" needs
    // one bit more and fails. Decimal stops at 2147483647. A sign may stand before "$", as in
    // "-$10" for -16, but not after "0x".
    const Case cases[] = {
        {"0x20", 32},
        {"0X20", 32},
        {"$20", 32},
        {"$fF", 255},
        {"abc", 50},
        {"30s", 50},
        {"", 50},
        {"0x", 50},
        {"$", 50},
        {"x20", 50},
        {"70000", 70000},
        {"-1", -1},
        {"+7", 7},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"2147483648", 50},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"$100000000", 50},
        {"0x7fffffff", 2147483647},
        {"1 2", 50},
        {"0x-5", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIniFile ini(settings(std::string("[Time]\nSplashTime=") + c.text + "\n"));
        EXPECT_EQ(ini.ReadInteger("Time", "SplashTime", 50), c.expected);
    }
    TIniFile ini(settings("[Time]\n"));
    EXPECT_EQ(ini.ReadInteger("Time", "SplashTime", 50), 50);
    // A missing file is no error for a read; it gives the default just like a missing key.
    EXPECT_EQ(TIniFile(folder_.file("missing.ini")).ReadInteger("Time", "SplashTime", 600), 600);
}

TEST_F(IniFile, BooleansAreIntegersAndWriteAsOneOrZero) {
    TIniFile ini(settings("[Options]\nTwo=2\nZero=0\nWord=yes\n"));
    EXPECT_TRUE(ini.ReadBool("Options", "Two", false));
    EXPECT_FALSE(ini.ReadBool("Options", "Zero", true));
    // "yes" is not a number, so the default decides, which is why the same key reads true here and
    // false in the next line.
    EXPECT_TRUE(ini.ReadBool("Options", "Word", true));
    EXPECT_FALSE(ini.ReadBool("Options", "Word", false));
    EXPECT_TRUE(ini.ReadBool("Options", "Missing", true));

    // The stored 2 is read as true and written back as 1: the original number does not survive a
    // round trip through a boolean.
    ini.WriteBool("Options", "DateIcon", ini.ReadBool("Options", "Two", false));
    ini.WriteBool("Options", "Off", false);
    ini.WriteInteger("Time", "ShiftTime", -600);
    EXPECT_EQ(ini.ReadString("Options", "DateIcon", ""), "1");
    EXPECT_EQ(ini.ReadString("Options", "Off", ""), "0");
    EXPECT_EQ(ini.ReadString("Time", "ShiftTime", ""), "-600");
}

TEST_F(IniFile, TextsComeBackCutTo255Characters) {
    const std::string longFolder(300, 'd');
    TIniFile ini(settings("[HPGL Dir]\nInitial=" + longFolder + "\n"));
    EXPECT_EQ(ini.ReadString("HPGL Dir", "Initial", ""), longFolder.substr(0, 255));
    EXPECT_EQ(ini.ReadString("HPGL Dir", "Missing", "fallback"), "fallback");

    ini.WriteString("HPGL Dir", "Initial", "/plots/");
    // Section and key are found in another case than the one they were written in.
    EXPECT_EQ(ini.ReadString("hpgl dir", "initial", ""), "/plots/");
}

TEST_F(IniFile, SectionAndKeyNamesAreCutTo127Characters) {
    const std::string key(127, 'k');
    TIniFile ini(settings("[S]\n" + key + "=found\n"));
    // The key asked for has 133 characters. Cut to 127 it equals the key in the file, so the extra
    // letters make no difference.
    EXPECT_EQ(ini.ReadString("S", key + "beyond", ""), "found");
}

TEST_F(IniFile, SectionKeysComeInFileOrderAsFarAsTheListHoldsThem) {
    TIniFile ini(settings("[Devices]\nLaser=hp,LPT1:\nPlotter=hpgl,COM1:\nPDF=pdf,FILE:\n"));
    TStringList keys;
    // An entry from before must vanish, since ReadSection replaces the list's contents; a missing
    // section leaves it empty.
    keys.Add("left over");
    ini.ReadSection("Devices", keys);
    ASSERT_EQ(keys.Count(), 3);
    EXPECT_EQ(keys[0], "Laser");
    EXPECT_EQ(keys[1], "Plotter");
    EXPECT_EQ(keys[2], "PDF");
    ini.ReadSection("Missing", keys);
    EXPECT_EQ(keys.Count(), 0);

    // 100 names of 99 characters take 100 bytes each: only 81 fit with the final zero.
    std::string many = "[Devices]\n";
    for (int i = 0; i < 100; ++i) {
        // Counting from 1000 keeps each number at four digits, so every name has 4 + 95 = 99
        // characters.
        std::string name = std::to_string(1000 + i);
        many += name + std::string(95, 'p') + "=drv,LPT1:\n";
    }
    TIniFile crowded(settings(many));
    crowded.ReadSection("Devices", keys);
    // 81 names take 8100 bytes and the final zero makes 8101; one more name would need 8201. The
    // last name kept, number 1080, is whole.
    ASSERT_EQ(keys.Count(), 81);
    EXPECT_EQ(keys[80], "1080" + std::string(95, 'p'));
}

TEST_F(IniFile, RefusedWriteNamesTheFileAsGiven) {
    // The folders do not exist, and the write does not create them.
    const std::string path = folder_.file("no/such/folder/VANTREL.INI");
    TIniFile ini(path);
    try {
        ini.WriteInteger("Time", "SplashTime", 50);
        ADD_FAILURE() << "the write was not refused";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + path);
    }
}

// Beside an installed program the user writes the per-user store's copy: a refusal names that
// copy, the file that could not be written, never the administrator's file that it stands for.
TEST_F(IniFile, ARefusedWriteToThePerUserStoreNamesTheStoresCopy) {
    testsupport::ScopedEnvironment environment;
    // A file where a folder is needed makes the store's copy impossible to create.
    folder_.write("config", "a file where the store's folder would be");
    environment.set("XDG_CONFIG_HOME", folder_.file("config"));
    const std::string path = folder_.write("opt/VANTREL.INI", "[Time]\r\nSplashTime=50\r\n");
    // The file is closed to reading and writing, and its folder to new entries, so the write has
    // to turn to the per-user store. The folder comes last, as the file had to be created in it
    // first.
    ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
    ASSERT_EQ(::chmod(folder_.file("opt").c_str(), 0555), 0);
    TIniFile ini(path);
    const testsupport::PermissionsApply permissions;
    try {
        ini.WriteInteger("Time", "SplashTime", 60);
        ADD_FAILURE() << "the write was not refused";
    } catch (const EIniFileException& error) {
        // The store repeats the full path below its own root, so /t/opt/VANTREL.INI would become
        // /t/config/vantrel/VirtualStore/t/opt/VANTREL.INI.
        EXPECT_EQ(error.Message(),
                  "Unable to write to " + folder_.file("config") + "/vantrel/VirtualStore" + path);
    }
}

}  // namespace
}  // namespace vcl::test
