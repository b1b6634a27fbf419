#include "BridgeState.h"

#include "BindingTable.h"
#include "tray/Bridge32Testing.h"

namespace tray {

namespace detail {

BridgeState& bridge() {
    static BridgeState state;
    return state;
}

}  // namespace detail

namespace testing {

BridgeSnapshot Snapshot() {
    const detail::BridgeState& state = detail::bridge();
    return {state.initialised != 0, state.bindingCount, state.capacity, state.tableHandle,
            state.table};
}

std::optional<ProcBinding> Binding(std::int32_t index) {
    return detail::ReadBinding(index);
}

void ResetBridge() {
    detail::bridge() = detail::BridgeState{};
}

}  // namespace testing

}  // namespace tray
