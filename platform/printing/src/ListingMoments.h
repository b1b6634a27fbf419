#pragma once

// The moments of this thread in which the profile's reads share one listing.

namespace printing {

constexpr unsigned long kNoListingMoment = 0;

// The moment that lasts now on this thread, numbered anew whenever one begins or ends (no two
// alike in the process); kNoListingMoment when none lasts.
unsigned long currentListingMoment();

}  // namespace printing
