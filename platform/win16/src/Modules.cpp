#include "win16/Modules.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CaseFolding.h"
#include "Modules16.h"
#include "Segments.h"
#include "State.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"
#include "win16/Testing.h"

namespace win16 {

namespace {

constexpr HINSTANCE FirstModule = 0x0100;
constexpr HINSTANCE ModuleStride = 8;
constexpr WORD RoutineStride = 4;

struct Module {
    std::string name;                                      // folded, without extension
    std::vector<std::pair<std::string, FARPROC>> exports;  // folded names
    int loads = 0;
};

struct ModuleState {
    // 0 is the program, 1 KERNEL; the tests' modules follow.
    std::vector<Module> modules;
    std::map<FARPROC, FarRoutine> routines;
    WORD codeSelector = 0;
    DWORD nextOffset = 0;
    HINSTANCE failNextLoad = 0;
};

ModuleState& state();

std::string moduleKey(std::string_view name) {
    std::string key = detail::folded(name);
    for (const char* extension : {".DLL", ".EXE"}) {
        if (key.size() > 4 && key.ends_with(extension)) {
            key.resize(key.size() - 4);
        }
    }
    return key;
}

HINSTANCE handleOf(std::size_t index) {
    return static_cast<HINSTANCE>(FirstModule + index * ModuleStride);
}

Module* find(HINSTANCE instance) {
    auto& modules = state().modules;
    if (instance < FirstModule || (instance - FirstModule) % ModuleStride != 0) {
        return nullptr;
    }
    const std::size_t index = (instance - FirstModule) / ModuleStride;
    return index < modules.size() ? &modules[index] : nullptr;
}

ModuleState freshState() {
    ModuleState fresh;
    fresh.modules.push_back(Module{"VANTREL", {}, 1});
    fresh.modules.push_back(Module{"KERNEL", {}, 1});
    return fresh;
}

ModuleState& state() {
    static ModuleState modules = freshState();
    return modules;
}

}  // namespace

namespace detail {

HINSTANCE programModule() {
    return handleOf(0);
}

void resetModules() {
    state() = freshState();
}

}  // namespace detail

HINSTANCE LoadLibrary(const char* name) {
    auto& s = state();
    if (s.failNextLoad != 0) {
        return std::exchange(s.failNextLoad, HINSTANCE{0});
    }
    if (name == nullptr) {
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

FARPROC GetProcAddress(HINSTANCE instance, const char* name) {
    Module* module = find(instance);
    if (module == nullptr || module->loads == 0 || name == nullptr) {
        return 0;
    }
    const std::string key = detail::folded(name);
    const auto exports = instance == handleOf(1) ? detail::kernelExports() : module->exports;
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
    const int resident = instance == handleOf(0) || instance == handleOf(1) ? 1 : 0;
    if (module != nullptr && module->loads > resident) {
        --module->loads;
    }
}

DWORD CallFarProc(FARPROC address, std::span<const DWORD> args) {
    auto found = state().routines.find(address);
    if (found == state().routines.end()) {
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
    auto& s = state();
    if (s.codeSelector == 0 || s.nextOffset >= MAX_SEGMENT_SIZE) {
        detail::Segment code;
        code.kind = detail::SegmentKind::Code;
        s.codeSelector = detail::allocateSegment(std::move(code));
        s.nextOffset = 0;
    }
    const FARPROC address = MakeFarPtr(s.codeSelector, static_cast<WORD>(s.nextOffset));
    s.nextOffset += RoutineStride;
    s.routines[address] = std::move(routine);
    return address;
}

void FreeProcInstance(FARPROC address) {
    state().routines.erase(address);
}

namespace testing {

void FailNextLoadLibrary(HINSTANCE result) {
    if (result == 0 || result >= HINSTANCE_ERROR) {
        throw Error("a failed LoadLibrary returns 1 to 31");
    }
    state().failNextLoad = result;
}

void RegisterModule(const std::string& name,
                    const std::vector<std::pair<std::string, FarRoutine>>& exports) {
    Module module{moduleKey(name), {}, 0};
    for (const auto& existing : state().modules) {
        if (existing.name == module.name) {
            throw Error("a 16-bit module named " + name + " exists already");
        }
    }
    for (const auto& [exported, routine] : exports) {
        module.exports.emplace_back(detail::folded(exported), MakeProcInstance(routine));
    }
    state().modules.push_back(std::move(module));
}

int ModuleLoadCount(const char* name) {
    const std::string key = moduleKey(name == nullptr ? "" : name);
    for (std::size_t i = 0; i < state().modules.size(); ++i) {
        if (state().modules[i].name == key) {
            // The resident program and KERNEL count only the loads asked for.
            return i < 2 ? state().modules[i].loads - 1 : state().modules[i].loads;
        }
    }
    return 0;
}

}  // namespace testing

}  // namespace win16
