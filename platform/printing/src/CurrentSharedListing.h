#pragma once

namespace printing {

constexpr unsigned long kNoSharedListing = 0;

// The shared listing that lasts now on this thread, numbered anew whenever one begins or ends
// (no two alike in the process); kNoSharedListing when none lasts.
unsigned long currentSharedListing();

}  // namespace printing
