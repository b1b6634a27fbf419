#pragma once

// The 32-bit system libraries "kernel32" (GetLastError), "user32" (GetCapture) and "shell32"
// (Shell_NotifyIconA and Shell_NotifyIconW: like Windows, the shell exports the routine only
// under its narrow and wide names, not under the plain one). Library names are compared
// without regard to case and ".dll" may be given; routine names are compared exactly, as the
// 32-bit loader does. As on Windows, the system libraries are mapped into the process for its
// whole life: loads and releases only move their counts, and their routines stay callable at a
// count of 0. Any other library is mapped only while it is loaded.

#include <span>
#include <string_view>

#include "win32/Types.h"

namespace win32 {

// Counts a load of the library and returns its module handle (the same for every load), or 0
// when no such library exists.
DWORD LoadLibrary32(std::string_view name);
// false for a module whose count is 0.
bool FreeLibrary32(DWORD module);
// The flat address of an exported routine of a mapped module, or 0.
DWORD GetProcAddress32(DWORD module, std::string_view routine);
// Calls the routine at a flat address with arguments already made flat; throws win32::Error
// when the address holds no routine or its library is not mapped.
DWORD CallProc32(DWORD routine, std::span<const DWORD> args);

// The code that GetLastError answers: set by a failed load (126) or look-up (127).
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

}  // namespace win32
