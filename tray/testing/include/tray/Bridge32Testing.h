#pragma once

// A look into the bridge for tests, and its way back to the state of a fresh start. Only tests
// link this library.

#include <cstdint>
#include <optional>

#include "tray/Bridge32.h"
#include "win16/Types.h"

namespace tray::testing {

struct BridgeSnapshot {
    bool initialised = false;
    std::int16_t bindingCount = 0;
    std::int16_t capacity = 0;
    win16::HGLOBAL tableHandle = 0;
    win16::FarPtr table = 0;
};

BridgeSnapshot Snapshot();

// The table's entry at that index, read from the block; nullopt outside the entries in use.
std::optional<ProcBinding> Binding(std::int32_t index);

// Forgets everything, BindFailed and the found thunks included, without releasing anything:
// the tests reset the platform beneath as well.
void ResetBridge();

}  // namespace tray::testing
