#pragma once

namespace printing {

// While a SharedListing lasts, the profile's reads share one listing, taken by the first: a
// menu reads both [windows] device and the names in [Devices], and the system should be asked
// once. A write uses the same listing, and the next read lists again. All of it is one event of
// the printer configuration, with one time budget; without a SharedListing, each read and each
// write is an event of its own. One made or ended inside another starts a new listing, since
// the program may have waited for the user in between. Each covers only its own thread.
class SharedListing {
public:
    SharedListing();
    SharedListing(const SharedListing&) = delete;
    SharedListing& operator=(const SharedListing&) = delete;
    ~SharedListing();
};

}  // namespace printing
