#pragma once

// Everything the bridge keeps for the whole run: zero, null or false at start.

#include <cstdint>

#include "vcl/System.h"
#include "win16/Types.h"

namespace tray::detail {

struct BridgeState {
    bool bindFailed = false;
    std::int16_t bindingCount = 0;
    std::int16_t capacity = 0;
    win16::FarPtr table = 0;
    win16::HGLOBAL tableHandle = 0;
    std::uint16_t initialised = 0;
    win16::FARPROC callProc32W = 0;
    win16::FARPROC freeLibrary32W = 0;
    win16::FARPROC getProcAddress32W = 0;
    win16::FARPROC loadLibraryEx32W = 0;
    win16::DWORD probeAddress = 0;
    win16::DWORD captureRoutine = 0;
    vcl::TExitProc previousExitProc = nullptr;
};

BridgeState& bridge();

}  // namespace tray::detail
