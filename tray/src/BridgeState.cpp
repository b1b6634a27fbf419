/*
 * Holds the one BridgeState, built on the first call and shared by all callers.
 */
#include "BridgeState.h"

namespace tray::detail {

BridgeState& bridge() {
    static BridgeState state;
    return state;
}

}  // namespace tray::detail
