#pragma once

// The shell's tray: Shell_NotifyIcon reads its NOTIFYICONDATA field by field at the offsets
// below, keeps the icons by window and id, shows each on the desktop, records every request
// and posts the icon's callback message when the user acts on it.

#include <cstddef>

#include "win32/Types.h"

namespace win32 {

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr DWORD NIF_MESSAGE = 1;
constexpr DWORD NIF_ICON = 2;
constexpr DWORD NIF_TIP = 4;

namespace notify_icon_data {
constexpr std::size_t cbSize = 0;
constexpr std::size_t hWnd = 4;
constexpr std::size_t uID = 8;
constexpr std::size_t uFlags = 12;
constexpr std::size_t uCallbackMessage = 16;
constexpr std::size_t hIcon = 20;
constexpr std::size_t szTip = 24;
constexpr std::size_t tipBytes = 64;  // at most 63 characters and a zero
}  // namespace notify_icon_data

// The narrow form: szTip holds 64 bytes. The transcript line of each request is
//   tray add|modify|delete hwnd=H id=N flags=F icon=ICON tip="TIP" -> 1|0
// with the fields as read; ICON is the icon's resource name, "-" for none, else its number.
DWORD Shell_NotifyIconA(DWORD message, DWORD data);
// The wide form: szTip holds 64 UTF-16 units, taken to UTF-8 for the screen.
DWORD Shell_NotifyIconW(DWORD message, DWORD data);

}  // namespace win32
