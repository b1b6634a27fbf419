/*
 * Clears the 16-bit side's state part by part, beginning with the windows.
 */
#include "win16/Testing.h"

#include "State.h"

namespace win16::testing {

void Reset() {
    detail::resetWindows();
    detail::resetResources();
    detail::resetGlobalBlocks();
    detail::resetMemory();
    detail::resetModules();
    detail::resetKernel();
}

}  // namespace win16::testing
