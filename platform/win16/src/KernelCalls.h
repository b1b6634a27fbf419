#pragma once

// The calls of KERNEL through which a real system can refuse a program memory, a module or a
// routine for reasons the program cannot see. Each public routine runs what this table holds for
// it: the system's own routine, unless the testing library has put another in its place, which
// refuses a call or watches it.

#include "win16/Types.h"

namespace win16::detail {

HGLOBAL systemGlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL systemGlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags);
FarPtr systemGlobalLock(HGLOBAL handle);
HGLOBAL systemGlobalFree(HGLOBAL handle);
HINSTANCE systemLoadLibrary(const char* name);
FARPROC systemGetProcAddress(HINSTANCE instance, const char* name);

struct KernelCalls {
    HGLOBAL (*globalAlloc)(UINT flags, DWORD bytes) = systemGlobalAlloc;
    HGLOBAL (*globalReAlloc)(HGLOBAL handle, DWORD bytes, UINT flags) = systemGlobalReAlloc;
    FarPtr (*globalLock)(HGLOBAL handle) = systemGlobalLock;
    HGLOBAL (*globalFree)(HGLOBAL handle) = systemGlobalFree;
    HINSTANCE (*loadLibrary)(const char* name) = systemLoadLibrary;
    FARPROC (*getProcAddress)(HINSTANCE instance, const char* name) = systemGetProcAddress;
};

inline KernelCalls& kernelCalls() {
    static KernelCalls calls;
    return calls;
}

}  // namespace win16::detail
