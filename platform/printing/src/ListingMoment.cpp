#include <atomic>

#include "ListingMoments.h"
#include "printing/SystemPrinters.h"

namespace printing {
namespace {

struct Moments {
    int depth = 0;
    unsigned long current = kNoListingMoment;
};

thread_local Moments moments;

// Numbered across the threads, so that a profile read from two never takes one's listing for
// the other's.
void startOver() {
    static std::atomic<unsigned long> last{kNoListingMoment};
    moments.current = ++last;
}

}  // namespace

unsigned long currentListingMoment() {
    return moments.depth > 0 ? moments.current : kNoListingMoment;
}

ListingMoment::ListingMoment() {
    ++moments.depth;
    startOver();
}

ListingMoment::~ListingMoment() {
    --moments.depth;
    startOver();
}

}  // namespace printing
