/*
 * StartBridge hooks ExitBridge into the VCL exit chain, keeping the earlier exit procedure, and
 * ExitBridge puts that one back before it releases the bound libraries, last binding first.
 */
#include "BindingTable.h"
#include "BridgeState.h"
#include "Thunks.h"
#include "tray/Bridge32.h"
#include "vcl/System.h"

namespace tray {

void StartBridge() {
    detail::BridgeState& state = detail::bridge();
    state.callProc32W = 0;
    state.freeLibrary32W = 0;
    state.getProcAddress32W = 0;
    state.loadLibraryEx32W = 0;
    state.probeAddress = 0;
    state.captureRoutine = 0;
    state.previousExitProc = vcl::ExitProc;
    vcl::ExitProc = &ExitBridge;
}

void ExitBridge() {
    detail::BridgeState& state = detail::bridge();
    vcl::ExitProc = state.previousExitProc;
    for (auto index = static_cast<std::int32_t>(state.bindingCount) - 1; index >= 0; --index) {
        if (const std::optional<ProcBinding> entry = detail::ReadBinding(index)) {
            detail::FreeLibrary32W(entry->module);
        }
    }
    // The table goes last because the module handles to release are read from it.
    detail::FreeTable();
}

}  // namespace tray
