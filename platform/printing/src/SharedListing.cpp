#include "printing/SharedListing.h"

#include <atomic>

#include "CurrentSharedListing.h"

namespace printing {
namespace {

struct Scopes {
    int depth = 0;
    unsigned long current = kNoSharedListing;
};

thread_local Scopes scopes;

// Numbered across the threads, so that a profile read from two never takes one's listing for
// the other's.
void startOver() {
    static std::atomic<unsigned long> last{kNoSharedListing};
    scopes.current = ++last;
}

}  // namespace

unsigned long currentSharedListing() {
    return scopes.depth > 0 ? scopes.current : kNoSharedListing;
}

SharedListing::SharedListing() {
    ++scopes.depth;
    startOver();
}

SharedListing::~SharedListing() {
    --scopes.depth;
    startOver();
}

}  // namespace printing
