/*
 * Finds KERNEL's generic thunks by name and wraps them as functions that pack their arguments into
 * 32-bit lists for CallFarProc. FindThunks fills the addresses in BridgeState that the wrappers
 * call through, so it has to succeed before other code uses them; Bind32 calls it first for that
 * reason.
 */
#include "Thunks.h"

#include <array>

#include "BridgeState.h"
#include "win16/GlobalMemory.h"
#include "win16/Modules.h"

namespace tray::detail {

using win16::DWORD;

bool FindThunks() {
    BridgeState& state = bridge();
    if (state.initialised != 0) {
        return true;
    }
    const win16::HINSTANCE kernel = win16::LoadLibrary("KERNEL");
    // On failure LoadLibrary answers with an error code below HINSTANCE_ERROR, which need not be
    // zero.
    if (kernel < win16::HINSTANCE_ERROR) {
        return false;
    }
    state.callProc32W = win16::GetProcAddress(kernel, "CALLPROC32W");
    state.freeLibrary32W = win16::GetProcAddress(kernel, "FREELIBRARY32W");
    state.loadLibraryEx32W = win16::GetProcAddress(kernel, "LOADLIBRARYEX32W");
    state.getProcAddress32W = win16::GetProcAddress(kernel, "GETPROCADDRESS32W");
    win16::FreeLibrary(kernel);

    const bool loaderFound =
        state.loadLibraryEx32W != 0 && state.getProcAddress32W != 0 && state.freeLibrary32W != 0;
    // The probe runs through three of the addresses just stored, so it is skipped when one of them
    // is missing.
    if (loaderFound) {
        // The bridge never calls the probed routine: finding it only shows that the 32-bit
        // loader answers through the thunks.
        state.probeAddress = FindSystemRoutine("kernel32", "GetLastError");
    }
    // After a failure initialised stays 0, and the next call searches again.
    if (loaderFound && state.callProc32W != 0 && state.probeAddress != 0) {
        state.initialised = 1;
    }
    return state.initialised != 0;
}

DWORD FindSystemRoutine(const char* library, const char* routine) {
    const win16::FarText libraryName(library);
    const DWORD module = LoadLibraryEx32W(libraryName);
    if (module == 0) {
        return 0;
    }
    const win16::FarText routineName(routine);
    const DWORD address = GetProcAddress32W(module, routineName);
    FreeLibrary32W(module);
    return address;
}

DWORD LoadLibraryEx32W(win16::FarPtr name) {
    // The two zeros are the reserved file handle and the flags, which ask for an ordinary load.
    const std::array<DWORD, 3> arguments{name, 0, 0};
    return win16::CallFarProc(bridge().loadLibraryEx32W, arguments);
}

DWORD GetProcAddress32W(DWORD module, win16::FarPtr name) {
    const std::array<DWORD, 2> arguments{module, name};
    return win16::CallFarProc(bridge().getProcAddress32W, arguments);
}

void FreeLibrary32W(DWORD module) {
    const std::array<DWORD, 1> arguments{module};
    win16::CallFarProc(bridge().freeLibrary32W, arguments);
}

DWORD CallProc32W(std::span<const DWORD> list) {
    return win16::CallFarProc(bridge().callProc32W, list);
}

}  // namespace tray::detail
