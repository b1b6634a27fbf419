#pragma once

// 16-bit modules and routines. A 16-bit routine is a host function of one shape, reached by
// its far address; its arguments come in declared order, first to last, each as 32 bits (a
// 16-bit value zero-extended). KERNEL exports, besides, the generic thunks into the 32-bit
// side, unless the system is set up without them (SetKernelThunks), as Windows 3.1 was:
//
//   LOADLIBRARYEX32W(FarPtr name, DWORD file, DWORD flags) -> 32-bit module or 0
//   GETPROCADDRESS32W(DWORD module, FarPtr name)           -> flat routine address or 0
//   FREELIBRARY32W(DWORD module)                           -> BOOL
//   CALLPROC32W(a1, ..., aN, DWORD routine, DWORD mask, DWORD count) -> the routine's result
//
// In CALLPROC32W's mask bit 0 stands for the last argument aN and bit count - 1 for the first;
// every argument whose bit is set is a far pointer that is turned into a flat address first.

#include <functional>
#include <span>

#include "win16/Types.h"

namespace win16 {

// Whether KERNEL exports the four generic thunks (32-bit Windows) or not (Windows 3.1). Set
// once at start, before any module is loaded.
enum class KernelThunks { Present, Absent };
void SetKernelThunks(KernelThunks);

using FarRoutine = std::function<DWORD(std::span<const DWORD> args)>;

// Names compared without regard to case; ".dll" or ".exe" may be given. A result below
// HINSTANCE_ERROR is a failure: 2 when no such module exists.
HINSTANCE LoadLibrary(const char* name);
// Names compared without regard to case, as the 16-bit loader does for KERNEL's exports;
// 0 when missing.
FARPROC GetProcAddress(HINSTANCE, const char* name);
void FreeLibrary(HINSTANCE);

// Throws win16::Error when the address holds no routine.
DWORD CallFarProc(FARPROC, std::span<const DWORD> args);

// A far address for a host routine, until FreeProcInstance.
FARPROC MakeProcInstance(FarRoutine routine);
void FreeProcInstance(FARPROC);

}  // namespace win16
