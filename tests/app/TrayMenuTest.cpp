/*
 * Checks the menu behind the tray icon: what it shows, what a choice does, and which printer items
 * remain in it afterwards. Printers come from win.ini, which is written before the desktop starts;
 * a click on the icon then opens the menu, and the next line of the script answers it. Results are
 * read from the transcript, from the names in the live menu and from app::MenuBuilt, which is true
 * while the printer items are in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "MainWindowTest.h"
#include "testsupport/PermissionsApply.h"
#include "win16/Profile.h"

namespace {

using app_test::MainWindowTest;

// The device entry names the default printer, and [Devices] lists each printer as
// name=driver,port.
constexpr const char* kWinIni =
    "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n[Devices]\r\nLaser=HPPCL,LPT1:\r\n"
    "Plotter=HPGL,COM1:\r\n";
constexpr const char* kMenuWithPrinters =
    "menu at 900,740 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | \"Fix HPGL\" | - | "
    "[x] \"Laser\" | \"Plotter\" | \"\"";

class TrayMenuTest : public MainWindowTest {
protected:
    // Reads the live menu rather than the transcript, so it shows what is left after the menu has
    // closed. The main window must exist by then.
    std::vector<std::string> itemNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < app::Form1->PopupMenu->Items()->Count(); ++i) {
            names.push_back(app::Form1->PopupMenu->Items()->Items(i)->Name());
        }
        return names;
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
    static std::string device() {
        char buffer[256];
        win16::GetPrivateProfileString("windows", "device", "", buffer, sizeof buffer, "win.ini");
        return buffer;
    }

    const std::vector<std::string> fixed_ = {"Close1", "Shift",    "N1", "About",
                                             "N2",     "HPGLfix1", "N3", "Quit"};
    // NI0 and NI1 are the two printers of kWinIni, placed before Quit, the item with the blank
    // caption.
    const std::vector<std::string> withPrinters_ = {"Close1",   "Shift", "N1",  "About", "N2",
                                                    "HPGLfix1", "N3",    "NI0", "NI1",   "Quit"};
};

TEST_F(TrayMenuTest, OpensRightAlignedAtThePointWithThePrintersBeforeTheBlankItem) {
    writeWinIni(kWinIni);
    startDesktop("menu dismiss\n");
    createMainWindow();
    clickTrayIcon();
    EXPECT_NE(screen().transcript().find(kMenuWithPrinters), std::string::npos)
        << screen().transcript();
    EXPECT_EQ(itemNames(), withPrinters_) << "a dismissed menu keeps its printer items";
    EXPECT_TRUE(app::MenuBuilt);
}

// Both choices leave the printer items behind for the next click to find. The expected text has
// the blank item right after Plotter, so a menu with doubled printers would not match and the
// count would fall short of 3.
TEST_F(TrayMenuTest, ItemsLeftByFixHpglOrADismissalAreRebuiltNeverDoubled) {
    writeWinIni(kWinIni);
    startDesktop("menu \"Fix HPGL\"\nmenu dismiss\nmenu dismiss\n");
    createMainWindow();
    clickTrayIcon();
    EXPECT_EQ(itemNames(), withPrinters_);
    EXPECT_TRUE(app::MenuBuilt);
    clickTrayIcon();
    clickTrayIcon();
    EXPECT_EQ(itemNames(), withPrinters_);
    EXPECT_EQ(count(screen().transcript(), kMenuWithPrinters), 3u);
}

TEST_F(TrayMenuTest, EveryOtherFixedItemRemovesThePrinterItems) {
    writeWinIni(kWinIni);
    // The blank item is chosen by position: counted from 0, number 9 is the last of the ten names
    // in withPrinters_.
    startDesktop("menu 9\nmenu \"About\"\nmenu \"Shift Icon\"\n");
    createMainWindow();
    clickTrayIcon();
    EXPECT_EQ(itemNames(), fixed_) << "the blank last item";
    EXPECT_FALSE(app::MenuBuilt);

    clickTrayIcon();
    EXPECT_EQ(itemNames(), fixed_);
    EXPECT_TRUE(app::Form1->Visible()) << "About shows the main window";

    const std::string before = screen().transcript();
    clickTrayIcon();
    EXPECT_EQ(itemNames(), fixed_);
    // Start-up has put tray lines of its own into the transcript, so only what this click added is
    // searched. Looking for the add from the delete onwards also fixes their order.
    const std::string shift = screen().transcript().substr(before.size());
    const auto removed = shift.find("tray delete");
    ASSERT_NE(removed, std::string::npos) << screen().transcript();
    EXPECT_NE(shift.find("tray add", removed), std::string::npos) << shift;
    EXPECT_EQ(screen().trayIcons().size(), 1u);
}

TEST_F(TrayMenuTest, ChoosingAPrinterMakesItTheDefaultAndTheNextMenuChecksIt) {
    writeWinIni(kWinIni);
    startDesktop("menu \"Plotter\"\nmenu dismiss\n");
    createMainWindow();
    clickTrayIcon();
    // The entry is the printer's name joined by a comma to its [Devices] value.
    EXPECT_EQ(device(), "Plotter,HPGL,COM1:");
    EXPECT_EQ(itemNames(), fixed_);
    EXPECT_FALSE(app::MenuBuilt);
    clickTrayIcon();
    EXPECT_NE(screen().transcript().find("- | \"Laser\" | [x] \"Plotter\" | \"\""),
              std::string::npos)
        << screen().transcript();
}

TEST_F(TrayMenuTest, ARefusedPrinterWriteShowsTheErrorAndKeepsTheItems) {
    writeWinIni(kWinIni);
    startDesktop("menu \"Plotter\"\nanswer ok\n");
    createMainWindow();
    {
        // Writing into the file needs the file writable, replacing it by a rename needs the folder
        // writable, so both are closed before the click.
        ASSERT_EQ(::chmod(windowsFolder().c_str(), 0555), 0);
        ASSERT_EQ(::chmod(winIniPath().c_str(), 0444), 0);
        const testsupport::PermissionsApply permissions;
        clickTrayIcon();
    }
    EXPECT_NE(screen().transcript().find(
                  "messagebox stop ok \"Unable to write to win.ini.\" caption \"Vantrel\""),
              std::string::npos)
        << screen().transcript();
    EXPECT_EQ(device(), "Laser,HPPCL,LPT1:");
    EXPECT_EQ(itemNames(), withPrinters_);
    EXPECT_TRUE(app::MenuBuilt);
}

TEST_F(TrayMenuTest, ShiftIconAfterTheTrayIconFreedItselfTouchesNothing) {
    startDesktop("");
    createMainWindow();
    delete app::Form1->TrayIcon1;  // as when the session's end was agreed to and then refused
    // Deleting the icon has cleared the form's pointer to it, and ShiftClick must cope with that
    // null.
    ASSERT_EQ(app::Form1->TrayIcon1, nullptr);
    const std::string before = screen().transcript();
    app::Form1->ShiftClick(app::Form1->Shift);
    EXPECT_EQ(screen().transcript(), before);
}

}  // namespace
