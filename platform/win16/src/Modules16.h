#pragma once

// The 16-bit modules (the program, KERNEL and any other that is registered) and the routines
// behind far addresses.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win16/Modules.h"

namespace win16::detail {

struct Module {
    std::string name;                                      // folded, without extension
    std::vector<std::pair<std::string, FARPROC>> exports;  // folded names
    int loads = 0;
};

struct ModuleState {
    // 0 is the program, 1 KERNEL, both resident; others follow.
    std::vector<Module> modules{{"VANTREL", {}, 1}, {"KERNEL", {}, 1}};
    std::map<FARPROC, FarRoutine> routines;
    WORD codeSelector = 0;
    DWORD nextOffset = 0;
};

ModuleState& moduleState();

// A module's name as the loader compares it: folded, without ".DLL" or ".EXE".
std::string moduleKey(std::string_view name);

HINSTANCE programModule();
HINSTANCE kernelModule();

// KERNEL's generic thunks: whether the system has them, and their far addresses once made.
struct KernelThunkState {
    bool available = true;
    std::array<FARPROC, 4> addresses{};
};

KernelThunkState& kernelThunkState();

// KERNEL's exports as they are now (the thunks come and go with their switch).
std::vector<std::pair<std::string, FARPROC>> kernelExports();

}  // namespace win16::detail
