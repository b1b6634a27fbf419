#pragma once

namespace printing {

// While a SharedListing lasts, the profile's reads share one listing, taken at the first: one
// menu reads both [windows] device and the names in [Devices], and the system should be asked
// once. A write uses the same listing; the next read after it lists again. The system's work
// within one scope is one event of the printer configuration, so it shares one time budget;
// outside any scope, each read and each write is an event of its own. A scope opened or closed
// inside another starts a new listing, since the program may have waited for the user in
// between. A scope covers only its own thread.
class SharedListing {
public:
    SharedListing();
    SharedListing(const SharedListing&) = delete;
    SharedListing& operator=(const SharedListing&) = delete;
    ~SharedListing();
};

}  // namespace printing
