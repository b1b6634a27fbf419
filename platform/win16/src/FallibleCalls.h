#pragma once

// The calls with which a real system can refuse a program memory or a module for reasons the
// program cannot see. Each public routine runs what this table holds for it: the system's
// own routine, unless the testing library has put a refusal in its place.

#include "win16/Types.h"

namespace win16::detail {

HGLOBAL systemGlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL systemGlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags);
FarPtr systemGlobalLock(HGLOBAL handle);
HINSTANCE systemLoadLibrary(const char* name);

struct FallibleCalls {
    HGLOBAL (*globalAlloc)(UINT flags, DWORD bytes) = systemGlobalAlloc;
    HGLOBAL (*globalReAlloc)(HGLOBAL handle, DWORD bytes, UINT flags) = systemGlobalReAlloc;
    FarPtr (*globalLock)(HGLOBAL handle) = systemGlobalLock;
    HINSTANCE (*loadLibrary)(const char* name) = systemLoadLibrary;
};

inline FallibleCalls& fallibleCalls() {
    static FallibleCalls calls;
    return calls;
}

}  // namespace win16::detail
