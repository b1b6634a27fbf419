/*
 * Gives tests control over the 16-bit side by replacing entries in its tables of kernel calls and
 * routines. Reset rebuilds the state and then installs the logging versions of GlobalFree and the
 * thunks, so the logs record nothing before its first call. The FailNext functions swap in a
 * routine that puts the system one back when called. The remaining functions read the logs or the
 * state directly.
 */
#include "win16/Testing.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "GlobalBlocks.h"
#include "KernelCalls.h"
#include "Modules16.h"
#include "ResourceState.h"
#include "Segments.h"
#include "WindowState.h"
#include "caseatoz/CaseAtoZ.h"
#include "win16/Error.h"
#include "win32/Testing.h"

namespace win16::testing {

namespace {

// The counts are indexed by the value of Thunk, so a new enumerator needs a larger array.
struct ThunkLog {
    std::array<int, 4> calls{};
    std::vector<std::string> releases;
    ThunkWatcher watcher;
};

ThunkLog& thunkLog() {
    static ThunkLog log;
    return log;
}

// Any name but the first three counts as FreeLibrary32W, so a further kernel export would need its
// own case here.
Thunk thunkNamed(std::string_view name) {
    if (name == "CALLPROC32W") {
        return Thunk::CallProc32W;
    }
    if (name == "LOADLIBRARYEX32W") {
        return Thunk::LoadLibraryEx32W;
    }
    if (name == "GETPROCADDRESS32W") {
        return Thunk::GetProcAddress32W;
    }
    return Thunk::FreeLibrary32W;
}

// Every call of a thunk reaches the routine behind its far address; a routine that logs the
// call and hands it on takes that place.
void watchThunks() {
    // Must run once on fresh module state: a second run would wrap the logging routine in another
    // and count each call twice.
    auto& routines = detail::moduleState().routines;
    for (const auto& [name, address] : detail::kernelExports()) {
        const Thunk thunk = thunkNamed(name);
        // Copied before the entry is replaced, since the new routine would otherwise find itself
        // there and call itself.
        FarRoutine system = routines.at(address);
        routines[address] = [thunk, system](std::span<const DWORD> args) {
            // Counted before the watcher is asked, so a call that the watcher answers counts too,
            // though it never reaches the system routine or the release log.
            ++thunkLog().calls[static_cast<std::size_t>(thunk)];
            if (thunkLog().watcher) {
                if (const std::optional<DWORD> answer = thunkLog().watcher(thunk, args)) {
                    return *answer;
                }
            }
            const DWORD result = system(args);
            if (thunk == Thunk::FreeLibrary32W && result != 0) {
                thunkLog().releases.push_back(win32::testing::LibraryName(args[0]));
            }
            return result;
        };
    }
}

std::vector<std::string>& hiddenKernelExports() {
    static std::vector<std::string> hidden;
    return hidden;
}

std::vector<FreedBlock>& freedBlocks() {
    static std::vector<FreedBlock> freed;
    return freed;
}

HGLOBAL freeAndLog(HGLOBAL handle) {
    // The lock count is read before the free, after which the block may no longer be found. A
    // result of 0 means success: freeing a block with 2 locks logs its handle with 2, and a failed
    // free logs nothing.
    const auto block = detail::globalBlocks().find(handle);
    const int locks = block == detail::globalBlocks().end() ? 0 : block->second.locks;
    const HGLOBAL result = detail::systemGlobalFree(handle);
    if (result == 0) {
        freedBlocks().push_back({handle, locks});
    }
    return result;
}

}  // namespace

void Reset() {
    detail::windowState() = {};
    detail::resourceState() = {};
    detail::globalBlocks().clear();
    detail::segmentTable() = {};
    detail::moduleState() = {};
    detail::kernelThunkState() = {};
    detail::kernelCalls() = {};
    // Set after the line above, which would put the system routine back.
    detail::kernelCalls().globalFree = freeAndLog;
    thunkLog() = {};
    freedBlocks().clear();
    hiddenKernelExports().clear();
    // Comes last, because it wraps routines inside the module state and clearing that state would
    // drop the wrappers.
    watchThunks();
}

void FailNextGlobalAlloc() {
    detail::kernelCalls().globalAlloc = [](UINT, DWORD) -> HGLOBAL {
        // Restored before returning, so only one call fails. Asking twice before that call still
        // gives a single failure.
        detail::kernelCalls().globalAlloc = detail::systemGlobalAlloc;
        return 0;
    };
}

void FailNextGlobalReAlloc() {
    detail::kernelCalls().globalReAlloc = [](HGLOBAL, DWORD, UINT) -> HGLOBAL {
        detail::kernelCalls().globalReAlloc = detail::systemGlobalReAlloc;
        return 0;
    };
}

void FailNextGlobalLock() {
    detail::kernelCalls().globalLock = [](HGLOBAL) -> FarPtr {
        detail::kernelCalls().globalLock = detail::systemGlobalLock;
        return 0;
    };
}

void FailNextLoadLibrary(HINSTANCE result) {
    // 0 is refused as well as HINSTANCE_ERROR and above, which callers would take for a loaded
    // module.
    if (result == 0 || result >= HINSTANCE_ERROR) {
        throw Error("a failed LoadLibrary returns 1 to 31");
    }
    // A routine pointer holds no result, so the result waits here for the call.
    static HINSTANCE failure = 0;
    // Assigned apart from the declaration, because a static is initialized only on the first call.
    failure = result;
    detail::kernelCalls().loadLibrary = [](const char*) {
        detail::kernelCalls().loadLibrary = detail::systemLoadLibrary;
        return failure;
    };
}

int ThunkCalls(Thunk thunk) {
    return thunkLog().calls[static_cast<std::size_t>(thunk)];
}

const std::vector<std::string>& Releases() {
    return thunkLog().releases;
}

void WatchThunks(ThunkWatcher watcher) {
    thunkLog().watcher = std::move(watcher);
}

// Names add up over several calls. The replacement reads the list at each lookup and compares
// folded names, so case does not matter. Only lookups in KERNEL are affected; the same name in
// another module is still found.
void HideKernelExport(const std::string& name) {
    hiddenKernelExports().push_back(caseatoz::folded(name));
    detail::kernelCalls().getProcAddress = [](HINSTANCE instance, const char* routine) -> FARPROC {
        const auto& hidden = hiddenKernelExports();
        if (instance == detail::kernelModule() && routine != nullptr &&
            std::find(hidden.begin(), hidden.end(), caseatoz::folded(routine)) != hidden.end()) {
            return 0;
        }
        return detail::systemGetProcAddress(instance, routine);
    };
}

void ShowKernelExports() {
    hiddenKernelExports().clear();
    detail::kernelCalls().getProcAddress = detail::systemGetProcAddress;
}

void RegisterModule(const std::string& name,
                    const std::vector<std::pair<std::string, FarRoutine>>& exports) {
    detail::Module module{detail::moduleKey(name), {}, 0};
    // Checked before the exports are made, so a refused module leaves no procedure instances
    // behind.
    for (const auto& existing : detail::moduleState().modules) {
        if (existing.name == module.name) {
            throw Error("a 16-bit module named " + name + " exists already");
        }
    }
    for (const auto& [exported, routine] : exports) {
        // Stored folded, so that exports compare without regard to case.
        module.exports.emplace_back(caseatoz::folded(exported), MakeProcInstance(routine));
    }
    detail::moduleState().modules.push_back(std::move(module));
}

// The first two entries carry one load of their own, which is taken off: 3 loads there read as 2.
// RegisterModule appends at the end and so leaves those two in place.
int ModuleLoadCount(const char* name) {
    const std::string key = detail::moduleKey(name == nullptr ? "" : name);
    const auto& modules = detail::moduleState().modules;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (modules[i].name == key) {
            // The resident program and KERNEL count only the loads asked for.
            return i < 2 ? modules[i].loads - 1 : modules[i].loads;
        }
    }
    return 0;
}

int GlobalBlockCount() {
    return static_cast<int>(detail::globalBlocks().size());
}

const std::vector<FreedBlock>& FreedBlocks() {
    return freedBlocks();
}

}  // namespace win16::testing
