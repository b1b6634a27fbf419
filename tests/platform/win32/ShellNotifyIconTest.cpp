/*
 * Checks the shell's tray icon calls from the record in memory to the icon on the desktop and the
 * message posted back. The fixture plays the 16-bit side: a byte array stands for flat memory,
 * posted messages go into a list, and icon handles turn into small pictures. Most tests fill the
 * record through notify, which makes the call, and then compare the result, the desktop's record
 * lines and the fake tray. Mouse events fired on that tray must come back as posted messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "testsupport/FakeDesktop.h"
#include "win32/Libraries.h"
#include "win32/Shell.h"
#include "win32/SixteenBitSide.h"
#include "win32/Testing.h"

namespace {

using win32::DWORD;
namespace field = win32::notify_icon_data;

// The flat address at which the first byte of memory appears. It is a number for resolveFlat to
// translate, not a pointer.
constexpr DWORD RecordAddress = 0x00050000;
constexpr DWORD Callback = 0x0464;

// The fields have the widths of a 16-bit message, so window, message and wParam are compared after
// they have been narrowed.
struct Posted {
    std::uint16_t window, message, wParam;
    std::int32_t lParam;
    bool operator==(const Posted&) const = default;
};

class ShellNotifyIcon : public ::testing::Test {
protected:
    void SetUp() override {
        win32::testing::Reset();
        win32::SixteenBitSide side;
        side.resolveFlat = [this](DWORD flat, std::size_t bytes) -> std::uint8_t* {
            // The lower bound is tested first because the unsigned subtraction would wrap for a
            // smaller address. The second test covers the whole range: at offset 200 of 256 there
            // are 56 bytes left, so a request for 57 gets nullptr.
            if (flat < RecordAddress || flat - RecordAddress + bytes > memory.size()) {
                return nullptr;
            }
            return memory.data() + (flat - RecordAddress);
        };
        side.postMessage = [this](std::uint16_t window, std::uint16_t message, std::uint16_t wParam,
                                  std::int32_t lParam) {
            posted.push_back({window, message, wParam, lParam});
            return true;
        };
        // Handle 7 gives a named picture, 9 one without a name, and other handles an empty
        // picture. In the record lines these appear as MAINICON, 9 and "-".
        side.iconPicture = [](std::uint16_t icon) {
            desktop::Image picture;
            if (icon == 7) {
                picture = {"MAINICON", 1, 1, {0xFF0000FF}};
            } else if (icon == 9) {
                picture = {"", 1, 1, {0xFF00FF00}};
            }
            return picture;
        };
        win32::ConnectSixteenBitSide(side);
    }
    void TearDown() override {
        win32::testing::Reset();
        // The callbacks capture the fixture, so they are disconnected before it is destroyed.
        win32::ConnectSixteenBitSide({});
    }

    // Writes the low byte first, as the record is laid out: 0x00010005 becomes 05 00 01 00.
    void putDword(std::size_t offset, DWORD value) {
        for (int i = 0; i < 4; ++i) {
            memory[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    DWORD notify(DWORD message, DWORD window, DWORD id, DWORD flags, DWORD icon,
                 const std::string& tip) {
        // Clearing first keeps a longer tip from an earlier call from showing behind a shorter
        // one.
        memory.fill(0);
        putDword(field::cbSize, 89);
        putDword(field::hWnd, window);
        putDword(field::uID, id);
        putDword(field::uFlags, flags);
        putDword(field::uCallbackMessage, Callback);
        putDword(field::hIcon, icon);
        // A tip of 64 or more characters fills all 64 bytes and leaves no ending zero among them,
        // which the test with 70 characters relies on.
        std::memcpy(memory.data() + field::szTip, tip.data(),
                    std::min<std::size_t>(tip.size(), 64));
        return win32::Shell_NotifyIconA(message, RecordAddress);
    }

    std::array<std::uint8_t, 256> memory{};
    std::vector<Posted> posted;
    testsupport::InstalledFakeDesktop desktop;
};

TEST_F(ShellNotifyIcon, AnswersAsTheShellDoesAndRecordsEveryRequest) {
    using win32::NIM_ADD, win32::NIM_MODIFY, win32::NIM_DELETE;
    struct Step {
        DWORD message, window, id, flags, icon;
        const char* tip;
        DWORD result;
        const char* line;
    };
    // The steps build on each other and must keep their order. Changing or deleting icon 0 fails
    // before it is added, adding it twice fails, and so does deleting it twice. Icon 1 is added in
    // between and stays, and the last step uses a message number that is none of the three known
    // ones.
    const Step steps[] = {
        {NIM_MODIFY, 5, 0, 7, 7, "x", 0,
         R"(tray modify hwnd=5 id=0 flags=7 icon=MAINICON tip="x" -> 0)"},
        {NIM_DELETE, 5, 0, 1, 0, "", 0, R"(tray delete hwnd=5 id=0 flags=1 icon=- tip="" -> 0)"},
        {NIM_ADD, 5, 0, 1, 0, "", 1, R"(tray add hwnd=5 id=0 flags=1 icon=- tip="" -> 1)"},
        {NIM_ADD, 5, 0, 7, 7, "again", 0,
         R"(tray add hwnd=5 id=0 flags=7 icon=MAINICON tip="again" -> 0)"},
        {NIM_ADD, 5, 1, 3, 9, "", 1, R"(tray add hwnd=5 id=1 flags=3 icon=9 tip="" -> 1)"},
        {NIM_MODIFY, 5, 0, 7, 7, "Change \"printer\"", 1,
         R"(tray modify hwnd=5 id=0 flags=7 icon=MAINICON tip="Change \"printer\"" -> 1)"},
        {NIM_DELETE, 5, 0, 7, 7, "Change printer", 1,
         R"(tray delete hwnd=5 id=0 flags=7 icon=MAINICON tip="Change printer" -> 1)"},
        {NIM_DELETE, 5, 0, 7, 7, "", 0,
         R"(tray delete hwnd=5 id=0 flags=7 icon=MAINICON tip="" -> 0)"},
        {3, 5, 1, 1, 0, "", 0, R"(tray message=3 hwnd=5 id=1 flags=1 icon=- tip="" -> 0)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        const std::size_t before = desktop->records.size();
        EXPECT_EQ(notify(step.message, step.window, step.id, step.flags, step.icon, step.tip),
                  step.result);
        // A refused request must leave a line as well, and just one.
        ASSERT_EQ(desktop->records.size(), before + 1);
        EXPECT_EQ(desktop->records.back(), step.line);
    }
    EXPECT_EQ(win32::testing::TrayIconCount(), 1u) << "only hwnd 5 id 1 is left";
}

TEST_F(ShellNotifyIcon, ShowsTheIconOnTheDesktopAndTakesOnlyFlaggedFields) {
    ASSERT_EQ(notify(win32::NIM_ADD, 5, 0, win32::NIF_MESSAGE, 0, "ignored"), 1u);
    ASSERT_EQ(desktop->trays.size(), 1u);
    // This copy of the shared pointer keeps the tray's record readable after the icon is deleted.
    const auto tray = desktop->trays[0];
    EXPECT_TRUE(tray->picture.empty());
    EXPECT_EQ(tray->tip, "") << "a tip without NIF_TIP is not taken";

    notify(win32::NIM_MODIFY, 5, 0, 7, 7, "Change printer");
    EXPECT_EQ(tray->picture.name, "MAINICON");
    EXPECT_EQ(tray->tip, "Change printer");

    // The record also carries icon 9. Without NIF_ICON it must not replace the picture set before.
    notify(win32::NIM_MODIFY, 5, 0, win32::NIF_TIP, 9, "Only the tip");
    EXPECT_EQ(tray->picture.name, "MAINICON") << "the icon stays without NIF_ICON";
    EXPECT_EQ(tray->tip, "Only the tip");

    // A 32-bit form of the same window names the same icon.
    EXPECT_EQ(notify(win32::NIM_DELETE, 0x00010005, 0, 0, 0, ""), 1u);
    EXPECT_TRUE(tray->removed);
}

TEST_F(ShellNotifyIcon, ReadsAtMost63CharactersOfTheTip) {
    const std::string tip(70, 't');
    // Flags 5 are NIF_MESSAGE and NIF_TIP. Of the 70 characters, 64 fit the field, and the last of
    // those is dropped because its place belongs to the ending zero.
    notify(win32::NIM_ADD, 5, 0, 5, 0, tip);
    ASSERT_EQ(desktop->trays.size(), 1u);
    EXPECT_EQ(desktop->trays[0]->tip, tip.substr(0, 63));
}

TEST_F(ShellNotifyIcon, TheWideFormTakesAUtf16Tip) {
    // The record is filled by hand because notify writes a tip of single bytes and calls the
    // narrow form.
    memory.fill(0);
    putDword(field::hWnd, 5);
    putDword(field::uFlags, win32::NIF_TIP);
    const char16_t tip[] = u"Dr\u00fccker";
    for (std::size_t i = 0; tip[i] != 0; ++i) {
        // Each UTF-16 unit goes in low byte first: U+00FC becomes FC 00 and must come out as the
        // UTF-8 bytes C3 BC.
        memory[field::szTip + 2 * i] = static_cast<std::uint8_t>(tip[i] & 0xFF);
        memory[field::szTip + 2 * i + 1] = static_cast<std::uint8_t>(tip[i] >> 8);
    }
    EXPECT_EQ(win32::Shell_NotifyIconW(win32::NIM_ADD, RecordAddress), 1u);
    ASSERT_EQ(desktop->trays.size(), 1u);
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(desktop->trays[0]->tip,
              "Dr\xC3\xBC"
              "cker");
}

TEST_F(ShellNotifyIcon, MouseActionsPostTheCallbackMessage) {
    using desktop::MouseButton, desktop::TrayAction;
    notify(win32::NIM_ADD, 5, 3, 7, 7, "tip");
    ASSERT_EQ(desktop->trays.size(), 1u);
    // A copy of the callback, so it can still be called after the icon is deleted.
    const auto mouse = desktop->trays[0]->events.mouse;
    // The last value is the mouse message expected in lParam. The window is 5 and wParam carries
    // the icon's id, 3.
    const std::tuple<MouseButton, TrayAction, std::int32_t> actions[] = {
        {MouseButton::Left, TrayAction::Press, 0x201},
        {MouseButton::Left, TrayAction::Release, 0x202},
        {MouseButton::Left, TrayAction::DoubleClick, 0x203},
        {MouseButton::Right, TrayAction::Press, 0x204},
        {MouseButton::Right, TrayAction::Release, 0x205},
        {MouseButton::Right, TrayAction::DoubleClick, 0x206},
        {MouseButton::Middle, TrayAction::Press, 0x207},
        {MouseButton::Middle, TrayAction::Release, 0x208},
        {MouseButton::Middle, TrayAction::DoubleClick, 0x209},
        {MouseButton::Left, TrayAction::Move, 0x200},
    };
    for (const auto& [button, action, message] : actions) {
        posted.clear();
        mouse(button, action);
        EXPECT_EQ(posted, (std::vector<Posted>{{5, Callback, 3, message}})) << message;
    }

    posted.clear();
    notify(win32::NIM_DELETE, 5, 3, 0, 0, "");
    // The kept callback must notice that its icon is gone and not post to the window it was made
    // for.
    mouse(MouseButton::Left, TrayAction::Press);
    EXPECT_TRUE(posted.empty()) << "a deleted icon posts nothing";
}

TEST_F(ShellNotifyIcon, WithoutNifMessageNothingIsPosted) {
    // The record holds a callback message here too, but without NIF_MESSAGE it is not taken.
    notify(win32::NIM_ADD, 5, 0, win32::NIF_TIP, 0, "tip");
    desktop->trays[0]->events.mouse(desktop::MouseButton::Left, desktop::TrayAction::Press);
    EXPECT_TRUE(posted.empty());
}

TEST_F(ShellNotifyIcon, ARecordOutsideMemoryIsAnErrorAndANullOneFails) {
    // A nonzero address that cannot be resolved throws, while a null one just returns 0. Neither
    // leaves a record line.
    EXPECT_THROW(win32::Shell_NotifyIconA(win32::NIM_ADD, RecordAddress + 200), win32::Error);
    EXPECT_EQ(win32::Shell_NotifyIconA(win32::NIM_ADD, 0), 0u);
    EXPECT_TRUE(desktop->records.empty());
}

TEST_F(ShellNotifyIcon, IsReachedThroughShell32) {
    const DWORD shell = win32::LoadLibrary32("shell32");
    const DWORD routine = win32::GetProcAddress32(shell, "Shell_NotifyIconA");
    // Besides adding the icon, this leaves the filled record in memory, and the call by address
    // below uses it again to delete the icon.
    notify(win32::NIM_ADD, 5, 0, 1, 0, "");
    const DWORD args[] = {win32::NIM_DELETE, RecordAddress};
    EXPECT_EQ(win32::CallProc32(routine, args), 1u);
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
}

}  // namespace
