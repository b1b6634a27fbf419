/*
 * Gives handles, messages and far pointers fixed widths, so that code on a wider host keeps 16-bit
 * ranges. A far pointer here is a plain number that the host cannot dereference; the constexpr
 * helpers split and build it. The aliases are not distinct types, so the compiler accepts an HICON
 * where an HWND is expected.
 */
#pragma once

// The integer types and constants of the 16-bit Windows API, with their real values.

#include <cstdint>

namespace win16 {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = std::int16_t;
using UINT = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;

using HWND = std::uint16_t;
using HINSTANCE = std::uint16_t;
using HMODULE = HINSTANCE;
using HGLOBAL = std::uint16_t;
using HICON = std::uint16_t;

// Selector in the high 16 bits, offset in the low 16.
using FarPtr = std::uint32_t;
// The far address of a 16-bit routine.
using FARPROC = std::uint32_t;

struct POINT {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// BOOL is a 16-bit number, so test results against FALSE; a comparison with TRUE would miss other
// nonzero values.
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// For 0x01270010 the selector is 0x0127 and the offset 0x0010.
constexpr WORD SelectorOf(FarPtr p) {
    return static_cast<WORD>(p >> 16);
}
constexpr WORD OffsetOf(FarPtr p) {
    return static_cast<WORD>(p & 0xFFFFu);
}
// The selector is widened before the shift, because a WORD promotes to signed int, where 0x8000
// shifted by 16 would not fit.
constexpr FarPtr MakeFarPtr(WORD selector, WORD offset) {
    return (static_cast<FarPtr>(selector) << 16) | offset;
}
// A negative LPARAM converts modulo 2^32, so -1 yields 0xFFFF from both LOWORD and HIWORD; cast
// the half to a signed 16-bit type to get a signed coordinate back.
constexpr WORD LOWORD(DWORD value) {
    return static_cast<WORD>(value & 0xFFFFu);
}
constexpr WORD HIWORD(DWORD value) {
    return static_cast<WORD>(value >> 16);
}

// Lies within the range of HWND, so no real window may be given this handle.
constexpr HWND HWND_BROADCAST = 0xFFFF;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

constexpr int SW_HIDE = 0;
// SW_SHOWNORMAL and SW_NORMAL share a value, as do SW_SHOWMAXIMIZED and SW_MAXIMIZE, so a switch
// can name only one of each pair.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// A message box style packs one choice per hex digit. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
// is 0x0124; MB_TYPEMASK takes 4 from it and MB_ICONMASK takes 0x20.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
// Has the bits of MB_ICONHAND and MB_ICONQUESTION together, so mask with MB_ICONMASK and compare
// for equality instead of testing single bits.
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Being zero, this cannot be tested for; a block is fixed when GMEM_MOVEABLE is absent.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// LoadLibrary's results below this value are error codes.
constexpr HINSTANCE HINSTANCE_ERROR = 32;

}  // namespace win16
