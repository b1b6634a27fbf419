/*
 * Gives tests a view of the shared bridge state. Binding goes through ReadBinding, which may lock
 * the block again and so change the address Snapshot shows.
 */
#include "tray/Bridge32Testing.h"

#include "BindingTable.h"
#include "BridgeState.h"

namespace tray::testing {

BridgeSnapshot Snapshot() {
    const detail::BridgeState& state = detail::bridge();
    return {state.initialised != 0, state.bindingCount, state.capacity, state.tableHandle,
            state.table};
}

std::optional<ProcBinding> Binding(std::int32_t index) {
    return detail::ReadBinding(index);
}

void ResetBridge() {
    // The object is overwritten in place, so references obtained from bridge() stay valid.
    detail::bridge() = detail::BridgeState{};
}

}  // namespace tray::testing
