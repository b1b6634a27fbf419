/*
 * Answers cursor and message box calls by way of the current desktop. The 16-bit style word is
 * split into an icon and a set of buttons on the way in, and the desktop's answer becomes a dialog
 * ID on the way out.
 */
#include "win16/User.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "desktop/Desktop.h"

namespace win16 {

namespace {

// Positions beyond 16 bits stop at the edge: 40000 becomes 32767, where a plain cast would give
// -25536.
std::int16_t clamp16(int value) {
    return static_cast<std::int16_t>(std::clamp<int>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

desktop::MessageIcon iconOf(UINT style) {
    // The icon is a number within the mask, not single flags: MB_ICONEXCLAMATION (0x30) contains
    // the bits of both hand and question, so the masked value is compared whole.
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            return desktop::MessageIcon::Stop;
        case MB_ICONQUESTION:
            return desktop::MessageIcon::Question;
        case MB_ICONEXCLAMATION:
            return desktop::MessageIcon::Exclamation;
        case MB_ICONASTERISK:
            return desktop::MessageIcon::Information;
        default:
            return desktop::MessageIcon::None;
    }
}

desktop::MessageButtons buttonsOf(UINT style) {
    // MB_YESNO with MB_ICONQUESTION is 0x24; the mask leaves 4. MB_OK is 0 and takes the default,
    // as do unknown types.
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return desktop::MessageButtons::OkCancel;
        case MB_ABORTRETRYIGNORE:
            return desktop::MessageButtons::AbortRetryIgnore;
        case MB_YESNOCANCEL:
            return desktop::MessageButtons::YesNoCancel;
        case MB_YESNO:
            return desktop::MessageButtons::YesNo;
        case MB_RETRYCANCEL:
            return desktop::MessageButtons::RetryCancel;
        default:
            return desktop::MessageButtons::Ok;
    }
}

int idOf(desktop::MessageAnswer answer) {
    switch (answer) {
        case desktop::MessageAnswer::Ok:
            return IDOK;
        case desktop::MessageAnswer::Cancel:
            return IDCANCEL;
        case desktop::MessageAnswer::Yes:
            return IDYES;
        case desktop::MessageAnswer::No:
            return IDNO;
        case desktop::MessageAnswer::Retry:
            return IDRETRY;
        case desktop::MessageAnswer::Abort:
            return IDABORT;
        case desktop::MessageAnswer::Ignore:
            return IDIGNORE;
    }
    // Reached only by a value outside the enumeration, which counts as a cancel.
    return IDCANCEL;
}

}  // namespace

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    const desktop::Point at = desktop::current().cursorPosition();
    point->x = clamp16(at.x);
    point->y = clamp16(at.y);
    return TRUE;
}

// The owner window is ignored. A null caption shows as "Error", a null text as empty.
int MessageBox(HWND, const char* text, const char* caption, UINT style) {
    return idOf(desktop::current().messageBox(text == nullptr ? "" : text,
                                              caption == nullptr ? "Error" : caption, iconOf(style),
                                              buttonsOf(style)));
}

}  // namespace win16
