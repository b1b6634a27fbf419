/*
 * Checks what a tray icon asks of the shell and when: an add when it is enabled, a modify when its
 * tip or picture is set while shown, and a delete when it is disabled or destroyed. The tests
 * compare the desktop's transcript with lines built by Request, and one also reads the record
 * behind them. The flags in those lines add up from 1 in each request, 2 with a picture and 4 with
 * a tip. The rest covers destruction, a shell routine that cannot be declared, and an icon read
 * from a stored design.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "TrayIconFixture.h"
#include "tray/NotifyIconData.h"
#include "vcl/Design.h"
#include "vcl/Graphics.h"
#include "win16/Resources.h"
#include "win16/Windows.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

using IconField = NotifyIconData::Field;

// One pixel is enough, since the transcript tells pictures apart by their name.
desktop::Image TestPicture(const std::string& name) {
    return {name, 1, 1, {0xFF000000u}};
}

class TrayIconTest : public TrayIconFixture {};

// `flags` follows from the other two members: 1, plus 2 for the icon, plus 4 for a tip that is not
// empty, so both together give 7.
struct RecordCase {
    const char* what;
    bool withIcon;
    std::string tip;
    int flags;
};

class TrayIconRecordTest : public TrayIconTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(TrayIconRecordTest, SendsTheRecordAsBytesAtTheShellsOffsets) {
    const RecordCase& c = GetParam();
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    if (c.withIcon) {
        // This picture is destroyed at the end of the block, so the handle checked below has to
        // come from the component's own icon.
        vcl::TIcon picture;
        picture.LoadFromImage(TestPicture("TESTICON"));
        icon.SetIcon(picture);
    }
    icon.SetTip(c.tip);
    EXPECT_TRUE(TrayRequests().empty()) << "nothing goes to the shell while out of the tray";

    icon.SetEnabled(true);
    EXPECT_EQ(TrayRequests(), std::vector<std::string>{Request(
                                  "add", icon, c.flags, c.withIcon ? "TESTICON" : "-", c.tip)});
    const NotifyIconData& record = icon.IconData();
    EXPECT_EQ(record.Get(IconField::cbSize), 89u);
    EXPECT_EQ(record.Get(IconField::hWnd), icon.Window());
    EXPECT_EQ(record.Get(IconField::uID), 0u);
    EXPECT_EQ(record.Get(IconField::uFlags), static_cast<win16::DWORD>(c.flags));
    // 1124 is WM_USER, 1024, plus 100.
    EXPECT_EQ(record.Get(IconField::uCallbackMessage), 1124u);
    EXPECT_EQ(record.Get(IconField::hIcon), c.withIcon ? icon.Icon()->Handle() : 0u);
    // Six fields of four bytes come before the tip, so it starts at byte 24 and has to end in a
    // zero: at byte 38 for the 14 characters of "Change printer", at byte 24 itself for an empty
    // tip.
    EXPECT_EQ(record.Bytes()[24 + c.tip.size()], 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, TrayIconRecordTest,
                         ::testing::Values(RecordCase{"IconAndTip", true, "Change printer", 7},
                                           RecordCase{"IconOnly", true, "", 3},
                                           RecordCase{"TipOnly", false, "Change printer", 5},
                                           RecordCase{"Neither", false, "", 1}),
                         NamedByWhat{});

// `kept` stops at 63, which with the terminating zero makes 64 bytes.
struct TipCase {
    const char* what;
    std::size_t length;
    std::size_t kept;
};

class TrayIconTipTest : public TrayIconTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(TrayIconTipTest, KeepsAtMost63Characters) {
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    // Enabled first, so that setting the tip sends a modify at once.
    icon.SetEnabled(true);
    std::string tip;
    for (std::size_t i = 0; i < GetParam().length; ++i) {
        // The letters run from a to z and start again at index 26, so the comparison shows that
        // the beginning of the tip is what was kept.
        tip.push_back(static_cast<char>('a' + i % 26));
    }

    icon.SetTip(tip);
    const std::string kept = tip.substr(0, GetParam().kept);
    EXPECT_EQ(icon.Tip(), kept);
    EXPECT_EQ(TrayRequests().back(), Request("modify", icon, 5, "-", kept));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrayIconTipTest,
                         ::testing::Values(TipCase{"Exactly63", 63, 63}, TipCase{"Of70", 70, 63},
                                           TipCase{"Of255", 255, 63}),
                         NamedByWhat{});

TEST_F(TrayIconTest, SendsOneRequestPerChangeOfEnabled) {
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    icon.SetEnabled(false);
    icon.SetEnabled(true);
    icon.SetEnabled(true);
    icon.SetTip("Tip");
    icon.SetEnabled(false);
    icon.SetEnabled(false);
    // Six calls give three requests, because setting Enabled to the value it already has sends
    // nothing. The delete still carries flags 5 and the tip, which stay in the record.
    EXPECT_EQ(TrayRequests(), (std::vector<std::string>{Request("add", icon, 1, "-", ""),
                                                        Request("modify", icon, 5, "-", "Tip"),
                                                        Request("delete", icon, 5, "-", "Tip")}));
    EXPECT_FALSE(icon.Enabled());
}

TEST_F(TrayIconTest, TheIconWriterSendsAModificationWhileShown) {
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    vcl::TIcon picture;
    picture.LoadFromImage(TestPicture("TESTICON"));
    icon.SetIcon(picture);
    EXPECT_TRUE(TrayRequests().empty()) << "out of the tray, nothing goes to the shell";

    icon.SetEnabled(true);
    // Loading another image into the local picture does not reach the component; the SetIcon after
    // it does, and sends the modify.
    picture.LoadFromImage(TestPicture("OTHERICON"));
    icon.SetIcon(picture);
    EXPECT_EQ(TrayRequests(),
              (std::vector<std::string>{Request("add", icon, 3, "TESTICON", ""),
                                        Request("modify", icon, 3, "OTHERICON", "")}));
}

TEST_F(TrayIconTest, AnIconHandleSetStraightIntoTheIconShowsWithTheNextAdd) {
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    icon.SetEnabled(true);
    // Goes around SetIcon, so the component sends nothing and the count stays at the one add.
    icon.Icon()->SetHandle(win16::CreateIconFromImage(TestPicture("DAY5")));
    EXPECT_EQ(TrayRequests().size(), 1u);

    icon.SetEnabled(false);
    // The add takes the handle from the icon afresh, so the flags rise from 1 to 3 and the new
    // picture appears.
    icon.SetEnabled(true);
    EXPECT_EQ(TrayRequests().back(), Request("add", icon, 3, "DAY5", ""));
}

TEST_F(TrayIconTest, DestructionTakesTheIconOutOfTheTrayAndLeavesTheOwner) {
    InstallDesktop();
    TTrayIcon& icon = MakeTrayIcon();
    icon.SetEnabled(true);
    // Noted before the delete, when the component can still be asked.
    const win16::HWND window = icon.Window();
    const std::string deleteRequest = Request("delete", icon, 1, "-", "");
    ASSERT_EQ(field_, &icon);
    // The shell finds the icon by its window, so the window must still be there for the delete.
    std::vector<bool> windowAtDelete;
    // The watcher sees each thunk call before it is carried out and notes whether the window
    // exists at that moment. Returning no value lets the call go on, so the delete still reaches
    // the shell.
    win16::testing::WatchThunks(
        [&](win16::testing::Thunk thunk, std::span<const DWORD> args) -> std::optional<DWORD> {
            if (thunk == win16::testing::Thunk::CallProc32W && args[0] == NIM_DELETE) {
                windowAtDelete.push_back(win16::IsWindow(window) != win16::FALSE);
            }
            return std::nullopt;
        });

    delete &icon;
    // One entry that is true means a single delete, sent while the window was still there; further
    // down the window is gone.
    EXPECT_EQ(windowAtDelete, std::vector<bool>{true});
    EXPECT_EQ(TrayRequests().back(), deleteRequest);
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
    EXPECT_FALSE(win16::IsWindow(window));
    EXPECT_EQ(field_, nullptr);
    EXPECT_EQ(owner_->ComponentCount(), 0);
}

TEST_F(TrayIconTest, DestructionOutOfTheTraySendsNothing) {
    InstallDesktop();
    // The component leaves its owner's list as it is destroyed, so the owner does not free it
    // again in TearDown.
    delete &MakeTrayIcon();
    EXPECT_TRUE(TrayRequests().empty());
}

struct FailedDeclaration {
    const char* what;
    void (*arrange)();
};

class TrayIconDeathTest : public TrayIconFixture,
                          public ::testing::WithParamInterface<FailedDeclaration> {};

// Creation alone declares the shell's routine, so the program ends before the icon is ever
// enabled. No text is expected on stderr, and the code is 0, unlike the 1 after a refused
// Invoke32.
TEST_P(TrayIconDeathTest, CreationEndsTheProgramWithExitCode0WhenTheShellCannotBeDeclared) {
    InstallDesktop();
    GetParam().arrange();
    EXPECT_EXIT(MakeTrayIcon(), ::testing::ExitedWithCode(0), "");
}

// In the second case the failed declaration is not the icon's own: an earlier one for a routine
// that shell32 lacks is enough to stop the creation.
INSTANTIATE_TEST_SUITE_P(
    Bridge, TrayIconDeathTest,
    ::testing::Values(
        FailedDeclaration{"NoThunks", [] { win16::SetKernelThunks(win16::KernelThunks::Absent); }},
        FailedDeclaration{"EarlierFailure", [] { Bind32("Missing", "shell32", "ip"); }}),
    NamedByWhat{});

// An owner that can hold a tray icon from a stored design.
class TTestForm : public vcl::TComponent {
public:
    // The names have to match the design text: the field is filled when a child called TrayIcon1
    // appears, and the method is found by the name given to OnClick.
    TTestForm() : vcl::TComponent(nullptr) {
        RegisterField("TrayIcon1", TrayIcon1);
        PublishMethod("TrayIcon1Click", &TTestForm::TrayIcon1Click);
    }
    std::string_view ClassName() const override { return "TTestForm"; }
    void TrayIcon1Click(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int16_t,
                        std::int16_t) {
        ++clicks;
    }

    TTrayIcon* TrayIcon1 = nullptr;
    int clicks = 0;

protected:
    // Accepts every child, so the object nested in the design can be read into the form.
    bool ReadChild(vcl::TComponent*) override { return true; }
};

TEST_F(TrayIconTest, ADesignAddsTheIconEmptyAndCompletesItWithTheTip) {
    // Installed before the design is read, because the Icon property names this resource.
    win16::InstallResources({{"MAINICON", {TestPicture("MAINICON")}}});
    InstallDesktop();
    // Declared after the desktop is installed and destroyed at the end of the test, so the icon's
    // delete request still finds a desktop.
    TTestForm form;
    vcl::DesignReader::Read(form, R"(object Form1: TTestForm
  object TrayIcon1: TTrayIcon
    Enabled = True
    Icon = 'MAINICON'
    Tip = 'Change printer'
    OnClick = TrayIcon1Click
  end
end)");
    ASSERT_NE(form.TrayIcon1, nullptr);
    const TTrayIcon& icon = *form.TrayIcon1;
    // Enabled stands first in the design, so the add goes out with flags 1, before picture and tip
    // are known. The icon sends no request of its own; the tip then sends one modify that carries
    // both, with flags 7.
    EXPECT_EQ(TrayRequests(),
              (std::vector<std::string>{Request("add", icon, 1, "-", ""),
                                        Request("modify", icon, 7, "MAINICON", "Change printer")}));
    ASSERT_TRUE(icon.OnClick());
    // The null sender does no harm here, as the form's handler ignores its arguments and just
    // counts.
    icon.OnClick()(nullptr, vcl::TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_EQ(form.clicks, 1);
}

}  // namespace
}  // namespace tray::testing
