#pragma once

// USER's services that reach the screen: the cursor and the modal message box.

#include "win16/Types.h"

namespace win16 {

// The desktop's cursor position, each coordinate clamped to the 16-bit range.
BOOL GetCursorPos(POINT* point);

// Modal through the desktop, which keeps the pump running. The answer is IDOK, IDCANCEL,
// IDYES, IDNO, IDRETRY, IDABORT or IDIGNORE. A null caption reads as "Error".
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

}  // namespace win16
