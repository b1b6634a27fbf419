#pragma once

// Faults, modules and a look into the 16-bit side for tests of the layers above. Only tests
// link this library.

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "win16/Modules.h"
#include "win16/Types.h"

namespace win16::testing {

// Puts the whole 16-bit side back to its state at start: no windows, messages, capture,
// memory, icons, resources or 16-bit modules of the tests; thunks available; no faults or
// watchers; the thunk calls, releases and freed blocks below forgotten.
void Reset();

// The next call of each fails once: GlobalAlloc and GlobalReAlloc return 0, GlobalLock 0.
void FailNextGlobalAlloc();
void FailNextGlobalReAlloc();
void FailNextGlobalLock();
// The next LoadLibrary returns `result` (below HINSTANCE_ERROR) instead of loading.
void FailNextLoadLibrary(HINSTANCE result);

enum class Thunk { CallProc32W, LoadLibraryEx32W, GetProcAddress32W, FreeLibrary32W };
// Calls of each thunk since the last Reset.
int ThunkCalls(Thunk);
// Sees every call of a thunk with its arguments before the thunk does, until Reset; an
// answer it gives is the call's result in the thunk's place, nullopt lets the thunk answer.
using ThunkWatcher = std::function<std::optional<DWORD>(Thunk, std::span<const DWORD> args)>;
void WatchThunks(ThunkWatcher watcher);
// KERNEL exports every thunk but those of the names given (such as "CALLPROC32W") until
// ShowKernelExports or Reset: a KERNEL that lacks some of the four.
void HideKernelExport(const std::string& name);
void ShowKernelExports();
// The 32-bit library of every module that FreeLibrary32W released since the last Reset (a
// release that moved no count is none), in their order, named as win32::testing::LibraryName
// gives it.
const std::vector<std::string>& Releases();

// A 16-bit module of the tests, with its exports by name (compared without regard to case).
void RegisterModule(const std::string& name,
                    const std::vector<std::pair<std::string, FarRoutine>>& exports);
// The module's load count; 0 when it is not loaded.
int ModuleLoadCount(const char* name);
// Global blocks that are allocated now.
int GlobalBlockCount();
// Every block that GlobalFree freed since the last Reset, in order, with the lock count it
// still had.
struct FreedBlock {
    HGLOBAL handle = 0;
    int locks = 0;
    bool operator==(const FreedBlock&) const = default;
};
inline void PrintTo(const FreedBlock& block, std::ostream* out) {
    *out << "block " << block.handle << " with " << block.locks << " locks";
}
const std::vector<FreedBlock>& FreedBlocks();

}  // namespace win16::testing
