/*
 * Exercises adding, choosing and removing the printer entries of a popup menu, with a WIN.INI that
 * the test writes. The base fixture sets up a menu of fixed items and a window that records
 * setting-change messages; the parameterised fixtures derived from it vary the default device or
 * the printer chosen. WIN.INI has to be written before the menu is built, since the entries and
 * the check mark come from it. One flag passes through all three operations and tells whether the
 * menu counts as built.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "printers/PrinterItems.h"
#include "testsupport/PermissionsApply.h"
#include "testsupport/ProgramTest.h"
#include "vcl/Exceptions.h"
#include "vcl/Menus.h"
#include "win16/GlobalMemory.h"
#include "win16/Profile.h"
#include "win16/Windows.h"

namespace {

using testsupport::PermissionsApply;
using testsupport::ProgramTest;

// Quit sits at index 7 and the printers go in just before it, so the first printer takes index 7.
// The literal 7 and 8 in the tests depend on this length and order.
const std::vector<std::string> kFixedItems = {"Close1", "Shift",    "N1", "About",
                                              "N2",     "HPGLfix1", "N3", "Quit"};

struct Broadcast {
    win16::WPARAM wParam = 0;
    std::string section;
    std::string deviceThen;  // [windows] device as WIN.INI held it when the message came
};

class PrinterMenuTest : public ProgramTest {
protected:
    // The base set-up and the desktop come first, because the menu and the listening window are
    // created on top of them.
    void SetUp() override {
        ProgramTest::SetUp();
        startDesktop("");
        menu_ = std::make_unique<vcl::TPopupMenu>(nullptr);
        for (const std::string& name : kFixedItems) {
            // The menu passed to the constructor owns the item and frees it, so the bare pointer
            // needs no delete here.
            auto* item = new vcl::TMenuItem(menu_.get());
            item->SetName(name);
            menu_->Items()->Add(item);
        }
        // The device is read inside the handler, while the message is being delivered. Reading it
        // after the click could not show whether the write came before or after the broadcast.
        listener_ = win16::CreateWindow([this](win16::HWND, win16::UINT message,
                                               win16::WPARAM wParam, win16::LPARAM lParam) {
            if (message == win16::WM_WININICHANGE) {
                broadcasts_.push_back(
                    {wParam, win16::ReadFarString(static_cast<win16::FarPtr>(lParam)), device()});
            }
            return win16::LRESULT{0};
        });
    }

    void TearDown() override {
        // As a member the menu would otherwise live until after the base tear-down; resetting it
        // here destroys it while the base fixture is still set up.
        menu_.reset();
        ProgramTest::TearDown();
    }

    // The handler only notes which item was clicked, so a test can check the wiring without
    // changing the default printer.
    void build() {
        printers::BuildPrinterItems(
            *menu_, [this](vcl::TObject* Sender) { chosen_.push_back(Sender); }, menuBuilt_);
    }
    void remove() { printers::RemovePrinterItems(*menu_, menuBuilt_); }
    // Calls the click function directly with the item as sender, bypassing the handler that
    // build() attached; chosen_ therefore stays unchanged.
    void choose(int index) {
        printers::PrinterItemClick(menu_->Items()->Items(index), *menu_, menuBuilt_);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int i = 0; i < menu_->Items()->Count(); ++i) {
            result.push_back(menu_->Items()->Items(i)->Name());
        }
        return result;
    }
    vcl::TMenuItem* item(int index) const { return menu_->Items()->Items(index); }
    std::vector<std::string> checkedCaptions() const {
        std::vector<std::string> result;
        for (int i = 0; i < menu_->Items()->Count(); ++i) {
            if (item(i)->Checked()) {
                result.push_back(item(i)->Caption());
            }
        }
        return result;
    }
    // Gives "(none)" when the key is missing. The buffer takes at most 255 characters and the
    // closing zero.
    static std::string device() {
        char buffer[256];
        win16::GetPrivateProfileString("windows", "device", "(none)", buffer, sizeof buffer,
                                       "win.ini");
        return buffer;
    }

    std::unique_ptr<vcl::TPopupMenu> menu_;
    bool menuBuilt_ = false;
    std::vector<vcl::TObject*> chosen_;
    win16::HWND listener_ = 0;
    std::vector<Broadcast> broadcasts_;
};

TEST_F(PrinterMenuTest, WithoutPrintersTheMenuKeepsItsFixedItemsAndCountsAsBuilt) {
    // Three ways of having no printer: an empty file, a file without [Devices], and a [Devices]
    // section with no keys that is followed by another section's key, which must not be listed.
    for (const char* winIni :
         {"", "[windows]\r\ndevice=A,b,c\r\n", "[Devices]\r\n[x]\r\ny=1\r\n"}) {
        SCOPED_TRACE(winIni);
        writeWinIni(winIni);
        menuBuilt_ = false;
        build();
        EXPECT_EQ(names(), kFixedItems);
        EXPECT_TRUE(menuBuilt_);
        remove();
        EXPECT_EQ(names(), kFixedItems);
        EXPECT_FALSE(menuBuilt_);
    }
}

TEST_F(PrinterMenuTest, ListsThePrintersInFileOrderBetweenTheLastSeparatorAndTheBlankItem) {
    // Zeta stands before Alpha so that a sorted list would fail, and the ampersand shows that the
    // caption carries the name unchanged.
    writeWinIni(
        "[Devices]\r\nZeta Plotter=HPGL,COM1:\r\nAlpha Laser=HPPCL,LPT1:\r\n"
        "Mid & Co=PSCRIPT,FILE:\r\n");
    build();
    EXPECT_EQ(names(), (std::vector<std::string>{"Close1", "Shift", "N1", "About", "N2", "HPGLfix1",
                                                 "N3", "NI0", "NI1", "NI2", "Quit"}));
    EXPECT_EQ(item(7)->Caption(), "Zeta Plotter");
    EXPECT_EQ(item(8)->Caption(), "Alpha Laser");
    EXPECT_EQ(item(9)->Caption(), "Mid & Co");
    EXPECT_EQ(item(8)->Owner(), menu_.get());
    EXPECT_TRUE(checkedCaptions().empty());
    // Click() goes through the attached handler. The pointer is compared before remove(), which
    // frees the item.
    item(8)->Click();
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0], item(8));

    remove();
    EXPECT_EQ(names(), kFixedItems);
    EXPECT_FALSE(menuBuilt_);
    EXPECT_EQ(menu_->FindComponent("NI0"), nullptr) << "removed items are freed";
}

struct CheckCase {
    const char* label;
    const char* windowsSection;
    std::vector<std::string> checked;
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.label;
}

class PrinterCheckMarkTest : public PrinterMenuTest,
                             public testing::WithParamInterface<CheckCase> {};

// The last two printers differ in a single byte, C9 against E9, the capital and small form of one
// accented letter in Windows-1252. Folding that pair as well would make them equal, so each
// accented case expects exactly one of them checked.
TEST_P(PrinterCheckMarkTest, ChecksTheDefaultComparingOnlyAToZWithoutCase) {
    // A hex escape swallows every hex digit after it. Here an equals sign follows, and in the
    // cases below a comma, which ends it in time.
    writeWinIni(std::string(GetParam().windowsSection) +
                "[Devices]\r\nHP LaserJet=HPPCL,LPT1:\r\nPlotter \xC9=HPGL,COM1:\r\n"
                "Plotter \xE9=HPGL,COM2:\r\n");
    build();
    EXPECT_EQ(checkedCaptions(), GetParam().checked);
}

// The name is what stands before the first comma: without a comma nothing is checked, and a blank
// before it counts as part of the name, so "HP LaserJet " matches no printer.
INSTANTIATE_TEST_SUITE_P(
    Device, PrinterCheckMarkTest,
    testing::Values(
        CheckCase{"NoWindowsSection", "", {}},
        CheckCase{"EmptyDevice", "[windows]\r\ndevice=\r\n", {}},
        CheckCase{"NoCommaAfterTheName", "[windows]\r\ndevice=HP LaserJet\r\n", {}},
        CheckCase{
            "OtherCaseOfAToZ", "[windows]\r\ndevice=hp laserjet,HPPCL,LPT1:\r\n", {"HP LaserJet"}},
        CheckCase{"BlankBeforeTheComma", "[windows]\r\ndevice=HP LaserJet ,HPPCL,LPT1:\r\n", {}},
        CheckCase{"OtherCaseButTheAccentedLetter",
                  "[windows]\r\ndevice=PLOTTER \xE9,HPGL,COM2:\r\n",
                  {"Plotter \xE9"}},
        CheckCase{"AccentedCapitalKeptApart",
                  "[windows]\r\ndevice=plotter \xC9,x\r\n",
                  {"Plotter \xC9"}}),
    [](const testing::TestParamInfo<CheckCase>& each) { return std::string(each.param.label); });

// The index counts from 0 within the devices text, and device is the whole value expected in
// WIN.INI: the key, a comma and the key's value.
struct ChoiceCase {
    const char* label;
    const char* devices;
    int index;
    const char* device;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.label;
}

class PrinterChoiceTest : public PrinterMenuTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(PrinterChoiceTest, WritesTheDeviceThenBroadcastsThenRemovesTheItems) {
    // Keys on both sides of device let the search below prove that the line was replaced in place,
    // with beep still following it.
    writeWinIni("[windows]\r\nload=\r\ndevice=Old,drv,LPT2:\r\nbeep=yes\r\n[Devices]\r\n" +
                std::string(GetParam().devices));
    build();
    choose(7 + GetParam().index);

    EXPECT_EQ(device(), GetParam().device);
    EXPECT_NE(winIni().find("\r\ndevice=" + std::string(GetParam().device) + "\r\nbeep=yes\r\n"),
              std::string::npos)
        << winIni();
    ASSERT_EQ(broadcasts_.size(), 1u);
    EXPECT_EQ(broadcasts_[0].wParam, 0);
    EXPECT_EQ(broadcasts_[0].section, "windows");
    EXPECT_EQ(broadcasts_[0].deviceThen, GetParam().device) << "sent after the write";
    EXPECT_NE(screen().transcript().find("broadcast WM_WININICHANGE \"windows\""),
              std::string::npos);
    EXPECT_EQ(names(), kFixedItems);
    EXPECT_FALSE(menuBuilt_);

    // Building again reads the value just written, so it also proves that the name in it matches a
    // listed printer.
    build();
    EXPECT_EQ(checkedCaptions().size(), 1u) << "the next menu shows the choice checked";
}

// The value is copied as it stands: "HPPCL, LPT1:" keeps its inner blank, and an empty value still
// leaves the comma, as in "Bare,". Choosing the present default is written and broadcast like any
// other choice.
INSTANTIATE_TEST_SUITE_P(
    Device, PrinterChoiceTest,
    testing::Values(ChoiceCase{"WithDriverAndPort", "A=x\r\nHP LaserJet=HPPCL, LPT1:\r\n", 1,
                               "HP LaserJet,HPPCL, LPT1:"},
                    ChoiceCase{"WithEmptyValue", "Bare=\r\n", 0, "Bare,"},
                    ChoiceCase{"TheDefaultAgain", "Old=drv,LPT2:\r\n", 0, "Old,drv,LPT2:"}),
    [](const testing::TestParamInfo<ChoiceCase>& each) { return std::string(each.param.label); });

TEST_F(PrinterMenuTest, ADeviceValueIsCutTo255Characters) {
    const std::string value(251, 'v');  // 255 characters as WIN.INI gives them back
    writeWinIni("[Devices]\r\nPrinter=" + value + "\r\n");
    build();
    // "Printer," has 8 characters and the value 251, together 259, so the last 4 are lost and 247
    // of the v's remain.
    choose(7);
    EXPECT_EQ(device(), ("Printer," + value).substr(0, 255));
}

TEST_F(PrinterMenuTest, ARefusedWriteKeepsTheItemsAndSendsNothing) {
    const std::string original = "[windows]\r\ndevice=Old,drv,LPT2:\r\n[Devices]\r\nNew=d,p\r\n";
    writeWinIni(original);
    build();
    // The folder is closed as well as the file, so neither writing in place nor putting a new file
    // in its place can succeed.
    ASSERT_EQ(::chmod(windowsFolder().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(winIniPath().c_str(), 0444), 0);
    {
        const PermissionsApply permissions;
        try {
            choose(7);
            ADD_FAILURE() << "the write went through";
        } catch (const vcl::Exception& error) {
            EXPECT_EQ(error.Message(), "Unable to write to win.ini");
        }
    }
    // The exception leaves the click before the broadcast and the removal, so the file, the 9
    // items and the flag are as they were after build().
    EXPECT_EQ(winIni(), original);
    EXPECT_TRUE(broadcasts_.empty());
    EXPECT_EQ(names().size(), kFixedItems.size() + 1);
    EXPECT_TRUE(menuBuilt_);
}

TEST_F(PrinterMenuTest, ListsOnlyTheKeyNamesThatFitTheSystemsBuffer) {
    // 100 bytes a name with its zero: 81 names and the list's final zero fit 8192 bytes.
    std::string devices = "[Devices]\r\n";
    // 81 names take 81 * 100 + 1 = 8101 bytes; an 82nd would need 8201. The names therefore run
    // from Printer 1000 to Printer 1080, and the last 19 are dropped whole.
    for (int i = 0; i < 100; ++i) {
        std::string name = "Printer " + std::to_string(1000 + i);
        name.resize(99, '.');
        devices += name + "=drv,LPT1:\r\n";
    }
    writeWinIni(devices);
    build();
    // Stops the test on a wrong count, since the lines below index up to the last item.
    ASSERT_EQ(menu_->Items()->Count(), 8 + 81);
    EXPECT_EQ(item(7 + 80)->Caption().substr(0, 12), "Printer 1080");
    EXPECT_EQ(item(7 + 80)->Name(), "NI80");
    EXPECT_EQ(item(8 + 80)->Name(), "Quit");
}

}  // namespace
