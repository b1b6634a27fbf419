/*
 * Runs the profile calls on a win.ini in a temporary folder while a fake printer list is
 * installed, and checks which of the two answers. SetUp writes the file and installs the fake; the
 * tests then change the shared fake state or the folder variable and look at the call's result,
 * the fake and the file's text. File and fake hold different printers, so an answer taken from the
 * wrong one shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "printing/SystemPrinters.h"
#include "testsupport/FakePrinters.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "win16/Profile.h"

namespace {

namespace fs = std::filesystem;
using namespace win16;

// WIN.INI's [Devices] and [windows] device belong to the printer configuration; every other
// line stays in the file.
class WinIniPrinters : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("VANTREL_WINDIR", folder.path());
        winIni = folder.path() / "win.ini";
        // The fake has no "File Printer". A read of device or [Devices] that fell through to the
        // file would bring that name into the result.
        folder.write("win.ini",
                     "[windows]\r\nload=\r\ndevice=File Printer,drv,port\r\n[Devices]\r\nFile "
                     "Printer=drv,port\r\n");
        // The default is the second destination, so code that simply took the first one would fail
        // the device checks.
        printers->destinations = {{"HP LaserJet", "HPPCL,LPT1:"}, {"Plotter", "HPGL,COM1:"}};
        printers->defaultName = "Plotter";
        printing::installSystemPrinters(std::make_unique<testsupport::FakePrinters>(printers));
    }
    void TearDown() override { printing::uninstallSystemPrinters(); }

    std::string fileText() { return testsupport::ReadFile(winIni); }
    // The fallback "dflt" tells a missing key from one that is present but empty, such as load,
    // which reads as "".
    std::string get(const char* section, const char* key, const char* file = "win.ini") {
        char buffer[256];
        GetPrivateProfileString(section, key, "dflt", buffer, sizeof buffer, file);
        return buffer;
    }

    testsupport::TempFolder folder;
    testsupport::ScopedEnvironment environment;
    // The installed fake is built on this same state, so a test can change it after SetUp and see
    // what a write did to it.
    std::shared_ptr<testsupport::FakePrinterState> printers =
        std::make_shared<testsupport::FakePrinterState>();
    fs::path winIni;
};

TEST_F(WinIniPrinters, ReadsAndListsThePrintersFromTheConfiguration) {
    EXPECT_EQ(get("windows", "device"), "Plotter,HPGL,COM1:");
    EXPECT_EQ(get("WINDOWS", "Device", "WIN.INI"), "Plotter,HPGL,COM1:");
    EXPECT_EQ(get("Devices", "hp laserjet"), "HPPCL,LPT1:");
    EXPECT_EQ(get("Devices", "File Printer"), "dflt");
    EXPECT_EQ(get("windows", "load"), "") << "the rest of [windows] is the file's";

    char list[64];
    const int length =
        GetPrivateProfileString("devices", nullptr, "", list, sizeof list, "win.ini");
    // "HP LaserJet" is 11 characters and "Plotter" 7, each with its own zero: 12 + 8 = 20. The
    // zero that ends the whole list is not counted, so the comparison below takes one character
    // more, 21.
    EXPECT_EQ(length, 12 + 8);
    EXPECT_EQ(std::string(list, static_cast<std::size_t>(length) + 1),
              std::string("HP LaserJet\0Plotter\0", 21));

    printers->defaultName.reset();
    EXPECT_EQ(get("windows", "device"), "dflt");
}

TEST_F(WinIniPrinters, WritingDeviceMakesTheDefaultAndLeavesTheFile) {
    const std::string before = fileText();
    EXPECT_TRUE(
        WritePrivateProfileString("windows", "device", "HP LaserJet,HPPCL,LPT1:", "win.ini"));
    EXPECT_EQ(printers->defaultName, "HP LaserJet");
    EXPECT_EQ(fileText(), before);

    // The refusal stays set to the end of the test. A failed printer write must not land in the
    // file instead, and the write of load must still succeed because it does not go through the
    // printers.
    printers->refuses = true;
    EXPECT_FALSE(WritePrivateProfileString("windows", "device", "Plotter,HPGL,COM1:", "win.ini"));
    EXPECT_FALSE(WritePrivateProfileString("windows", "device", "Nobody,x,y", "win.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Devices", "New", "a,b", "win.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Devices", nullptr, nullptr, "win.ini"));
    EXPECT_FALSE(WritePrivateProfileString("windows", "device", nullptr, "win.ini"));
    EXPECT_EQ(fileText(), before);

    EXPECT_TRUE(WritePrivateProfileString("windows", "load", "x", "win.ini"));
    EXPECT_EQ(get("windows", "load"), "x");
}

TEST_F(WinIniPrinters, TheWindowsFolderIsOneFolderHoweverItIsSpelled) {
    const std::string plain = folder.path().string();
    struct Case {
        std::string windowsDir;
        std::string file;
    };
    const Case cases[] = {
        {plain + "/", "win.ini"},      {plain + "/./", "win.ini"},
        {plain + "//", "WIN.INI"},     {plain + "/sub/..", "win.ini"},
        {plain, plain + "/./win.ini"}, {plain + "/", plain + "/win.ini"},
    };
    // The folder must exist before the loop, since a path through "sub/.." resolves on a POSIX
    // system only if sub is there.
    fs::create_directory(folder.path() / "sub");
    for (const Case& c : cases) {
        environment.set("VANTREL_WINDIR", c.windowsDir);
        EXPECT_EQ(get("windows", "device", c.file.c_str()), "Plotter,HPGL,COM1:")
            << "VANTREL_WINDIR=" << c.windowsDir << ", file " << c.file;
    }
}

TEST_F(WinIniPrinters, AWinIniOutsideTheWindowsFolderIsAnOrdinaryProfile) {
    const std::string elsewhere = (folder.path() / "sub").string();
    fs::create_directory(elsewhere);
    const std::string other = elsewhere + "/win.ini";
    // The path ends in win.ini but lies one folder deeper, so the line goes to that file and the
    // default printer stays "Plotter".
    EXPECT_TRUE(WritePrivateProfileString("windows", "device", "Mine,a,b", other.c_str()));
    EXPECT_EQ(get("windows", "device", other.c_str()), "Mine,a,b");
    EXPECT_EQ(printers->defaultName, "Plotter");
}

}  // namespace
