/*
 * Keeps the table of 16-bit modules and the map from far addresses to the C++ routines behind
 * them. A module goes by a handle computed from its place in the table, and every lookup turns
 * that handle back into an index. LoadLibrary and GetProcAddress go through the KernelCalls table,
 * which normally leads to the system routines here. MakeProcInstance puts a routine under a new
 * far address, CallFarProc runs it and FreeProcInstance removes it. All of it shares the one
 * ModuleState and takes no lock.
 */
#include "win16/Modules.h"

#include <sstream>
#include <string>
#include <vector>

#include "KernelCalls.h"
#include "Modules16.h"
#include "Segments.h"
#include "caseatoz/CaseAtoZ.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"

namespace win16 {

namespace {

constexpr HINSTANCE FirstModule = 0x0100;
constexpr HINSTANCE ModuleStride = 8;
constexpr WORD RoutineStride = 4;

using detail::Module;
using detail::moduleState;

HINSTANCE handleOf(std::size_t index) {
    return static_cast<HINSTANCE>(FirstModule + index * ModuleStride);
}

// Undoes handleOf(): 0x0108 lies 8 above FirstModule, so it is index 1, while 0x0104 falls between
// two handles and gives nullptr. The range test comes first so that the subtraction cannot go
// below zero. The pointer leads into the vector and lasts only until a module is added.
Module* find(HINSTANCE instance) {
    auto& modules = moduleState().modules;
    if (instance < FirstModule || (instance - FirstModule) % ModuleStride != 0) {
        return nullptr;
    }
    const std::size_t index = (instance - FirstModule) / ModuleStride;
    return index < modules.size() ? &modules[index] : nullptr;
}

}  // namespace

namespace detail {

ModuleState& moduleState() {
    static ModuleState modules;
    return modules;
}

// "kernel.dll" becomes "KERNEL". A name that is nothing but an extension stays as it is, so the
// key is not cut down to nothing.
std::string moduleKey(std::string_view name) {
    std::string key = caseatoz::folded(name);
    for (const char* extension : {".DLL", ".EXE"}) {
        if (key.size() > 4 && key.ends_with(extension)) {
            key.resize(key.size() - 4);
        }
    }
    return key;
}

HINSTANCE programModule() {
    return handleOf(0);
}

HINSTANCE kernelModule() {
    return handleOf(1);
}

HINSTANCE systemLoadLibrary(const char* name) {
    auto& s = moduleState();
    if (name == nullptr) {
        // 2 lies below FirstModule, so find() rejects this result if the program passes it on as a
        // handle.
        return 2;
    }
    const std::string key = moduleKey(name);
    for (std::size_t i = 0; i < s.modules.size(); ++i) {
        if (s.modules[i].name == key) {
            ++s.modules[i].loads;
            return handleOf(i);
        }
    }
    return 2;
}

}  // namespace detail

HINSTANCE LoadLibrary(const char* name) {
    return detail::kernelCalls().loadLibrary(name);
}

FARPROC GetProcAddress(HINSTANCE instance, const char* name) {
    return detail::kernelCalls().getProcAddress(instance, name);
}

FARPROC detail::systemGetProcAddress(HINSTANCE instance, const char* name) {
    Module* module = find(instance);
    // A module whose count has dropped to 0 keeps its place in the table, and with it its handle,
    // but gives out no addresses until it is loaded again.
    if (module == nullptr || module->loads == 0 || name == nullptr) {
        return 0;
    }
    const std::string key = caseatoz::folded(name);
    // KERNEL's list is asked for at each call because its exports can change while the program
    // runs.
    const auto exports = instance == kernelModule() ? kernelExports() : module->exports;
    for (const auto& [exported, address] : exports) {
        if (exported == key) {
            return address;
        }
    }
    return 0;
}

void FreeLibrary(HINSTANCE instance) {
    Module* module = find(instance);
    // The program and KERNEL stay resident whatever their count says.
    const int resident =
        instance == detail::programModule() || instance == detail::kernelModule() ? 1 : 0;
    // A count of 3 on KERNEL goes down to 1 and stays there; other modules stop at 0. Surplus
    // calls and unknown handles do nothing.
    if (module != nullptr && module->loads > resident) {
        --module->loads;
    }
}

DWORD CallFarProc(FARPROC address, std::span<const DWORD> args) {
    auto found = moduleState().routines.find(address);
    if (found == moduleState().routines.end()) {
        std::ostringstream message;
        message << "call to " << std::hex << SelectorOf(address) << ':' << OffsetOf(address)
                << ", which holds no routine";
        throw Error(message.str());
    }
    // The routine may free its own instance, so it runs from a copy.
    const FarRoutine routine = found->second;
    return routine(args);
}

FARPROC MakeProcInstance(FarRoutine routine) {
    auto& s = moduleState();
    // Selector 0 means that no code segment has been made yet. A full segment is followed by a new
    // one, and addresses already given out in the old one stay in the map.
    if (s.codeSelector == 0 || s.nextOffset >= MAX_SEGMENT_SIZE) {
        detail::Segment code;
        code.kind = detail::SegmentKind::Code;
        s.codeSelector = detail::allocateSegment(std::move(code));
        s.nextOffset = 0;
    }
    const FARPROC address = MakeFarPtr(s.codeSelector, static_cast<WORD>(s.nextOffset));
    // Successive routines get offsets 0, 4, 8 and so on. FreeProcInstance does not turn the offset
    // back, so a freed place is not filled again.
    s.nextOffset += RoutineStride;
    s.routines[address] = std::move(routine);
    return address;
}

void FreeProcInstance(FARPROC address) {
    moduleState().routines.erase(address);
}

}  // namespace win16
