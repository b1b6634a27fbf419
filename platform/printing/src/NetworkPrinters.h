#pragma once

// The printers that DNS-SD finds on the network, named and described as CUPS programs list
// them (`lpstat -e`). A look takes about a second, for the announcements to settle, so the
// looks run one after another on a thread of their own while the program waits, and a click
// takes what the last look found at once: a printer that comes or goes is seen within a few
// seconds. No look asks the scheduler anything. Each printer's own address is found once
// after the look that first found it, so that a choice need not wait for avahi.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "DestinationList.h"

namespace printing {

class NetworkPrinters {
public:
    // `afterLook` runs on the looking thread after each look, with what it found.
    explicit NetworkPrinters(std::function<void(const DestinationList&)> afterLook);
    NetworkPrinters(const NetworkPrinters&) = delete;
    NetworkPrinters& operator=(const NetworkPrinters&) = delete;
    ~NetworkPrinters();

    // What the last look found, each with the options "printer-make-and-model" and
    // "device-uri" of its announcement, and kResolvedDeviceUri once its address is known. The
    // first call waits for the first look up to `within`; until that look has ended, calls
    // take what it has found so far.
    DestinationList found(std::chrono::milliseconds within);

private:
    static int keepFound(void* printers, unsigned flags, cups_dest_t* dest);
    void lookAgainAndAgain();
    // Publishes the running look's finds, with the addresses known from the last; returns
    // those whose address is still to be found. Called with the mutex held.
    DestinationList publish();
    void addAddresses(const DestinationList& unresolved);

    std::function<void(const DestinationList&)> afterLook_;
    std::mutex mutex_;
    std::condition_variable changed_;
    DestinationList found_;
    DestinationList looking_;  // what the running look has found so far
    bool looked_ = false;
    bool waited_ = false;  // for the first look, once
    bool stopping_ = false;
    int cancel_ = 0;  // libcups ends a look once it reads this as nonzero
    std::thread looker_;
};

}  // namespace printing
