#pragma once

// KERNEL's generic thunks as the bridge found them, and the search for them.

#include <span>

#include "win16/Types.h"

namespace tray::detail {

// Looks the four thunks up in KERNEL and probes the 32-bit loader with them; true once all
// of them answered, from then on without looking again.
bool FindThunks();

// The address of a routine of a system library, or 0. The load that finds it is released at
// once: the system keeps its libraries mapped, so the address stays good for the whole run.
win16::DWORD FindSystemRoutine(const char* library, const char* routine);

win16::DWORD LoadLibraryEx32W(win16::FarPtr name);
win16::DWORD GetProcAddress32W(win16::DWORD module, win16::FarPtr name);
void FreeLibrary32W(win16::DWORD module);
// The list is (a1, ..., aL, routine, pointer mask, argument count).
win16::DWORD CallProc32W(std::span<const win16::DWORD> list);

}  // namespace tray::detail
