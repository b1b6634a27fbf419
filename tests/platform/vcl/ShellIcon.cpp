/*
 * Puts an icon into the notification area from 16-bit code by calling the 32-bit Shell_NotifyIconA
 * through thunks found in KERNEL. The constructor looks up the entry points, makes a hidden window
 * for callbacks, fills the record and adds the icon. Mouse messages come back to that window and
 * reach OnClick with the cursor's position. A flag tells whether the icon is still in the tray, so
 * the destructor does not remove it again after the session's end has done so.
 */
#include "ShellIcon.h"

#include <algorithm>
#include <vector>

#include "win16/GlobalMemory.h"
#include "win16/Modules.h"
#include "win16/Resources.h"
#include "win16/User.h"
#include "win16/Windows.h"

namespace vcl::test {
namespace {

using win16::DWORD;

constexpr DWORD kNimAdd = 0;
constexpr DWORD kNimDelete = 2;
constexpr DWORD kMessageIconAndTip = 1 | 2 | 4;
constexpr win16::UINT kCallbackMessage = win16::WM_USER + 100;
constexpr std::size_t kTipOffset = 24;
// The tip field has 64 bytes including its final zero, and 24 + 64 is the record's 88 bytes.
constexpr std::size_t kLongestTip = 63;

// Stores the lowest byte first: 1124, or 0x464, becomes 64 04 00 00 in hexadecimal.
void Put(std::array<std::uint8_t, 88>& record, std::size_t offset, DWORD value) {
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

DWORD CallThunk(win16::FARPROC thunk, std::vector<DWORD> args) {
    return win16::CallFarProc(thunk, args);
}

}  // namespace

TShellIcon::TShellIcon(TComponent* owner, std::string_view iconName, std::string_view tip)
    : TComponent(owner) {
    const win16::HINSTANCE kernel = win16::LoadLibrary("KERNEL");
    callProc32W_ = win16::GetProcAddress(kernel, "CALLPROC32W");
    const win16::FARPROC load = win16::GetProcAddress(kernel, "LOADLIBRARYEX32W");
    const win16::FARPROC find = win16::GetProcAddress(kernel, "GETPROCADDRESS32W");
    win16::FreeLibrary(kernel);
    const DWORD shell32 = CallThunk(load, {win16::FarText("shell32"), 0, 0});
    shellNotifyIcon_ = CallThunk(find, {shell32, win16::FarText("Shell_NotifyIconA")});

    window_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    const std::string icon(iconName);
    Put(record_, 0, static_cast<DWORD>(record_.size()));
    Put(record_, 4, window_);
    Put(record_, 12, kMessageIconAndTip);
    Put(record_, 16, kCallbackMessage);
    Put(record_, 20, win16::LoadIcon(win16::ProgramInstance(), icon.c_str()));
    std::copy_n(tip.begin(), std::min(tip.size(), kLongestTip), record_.begin() + kTipOffset);
    // The shell call gets the record through this alias, so it is freed only after the last
    // Notify.
    recordAddress_ = win16::AliasMemory(record_.data(), static_cast<win16::WORD>(record_.size()));
    Notify(kNimAdd);
    inTray_ = true;
}

TShellIcon::~TShellIcon() {
    // The icon has to go while its window and the record still exist.
    if (inTray_) {
        Notify(kNimDelete);
    }
    DeallocateHWnd(window_);
    win16::FreeAlias(recordAddress_);
}

// The record is the last of the two arguments: bit 0 of the mask makes it a flat address.
void TShellIcon::Notify(DWORD message) {
    CallThunk(callProc32W_, {message, recordAddress_, shellNotifyIcon_, 1, 2});
}

void TShellIcon::WndProc(TMessage& message) {
    if (message.Msg == kCallbackMessage) {
        // The low word holds the mouse message. Moves and presses arrive here too and are ignored;
        // only a release counts as a click.
        const auto mouse = static_cast<win16::UINT>(message.LParam & 0xFFFF);
        if ((mouse == win16::WM_LBUTTONUP || mouse == win16::WM_RBUTTONUP) && OnClick) {
            win16::POINT cursor;
            win16::GetCursorPos(&cursor);
            OnClick(cursor.x, cursor.y);
        }
    } else if (message.Msg == win16::WM_QUERYENDSESSION) {
        Notify(kNimDelete);
        inTray_ = false;
        // Result arrives as zero, which would refuse the session's end.
        message.Result = 1;
    }
}

}  // namespace vcl::test
