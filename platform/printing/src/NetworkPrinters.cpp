/*
 * Keeps a list of the printers announced on the network by running discovery over and over on its
 * own thread. A look fills looking_ through keepFound, publish turns that into found_,
 * addAddresses fills in missing addresses, and afterLook_ gets a copy before the pause. found()
 * hands out copies under the mutex. The thread gives the mutex up during discovery, address
 * searches and afterLook_, because keepFound locks it itself and found() must not wait for the
 * network.
 */
#include "NetworkPrinters.h"

#include <utility>

#include "LocalQueue.h"
#include "SchedulerTimes.h"

namespace printing {
namespace {

// A look ends when the announcements have settled, after about a second; this bounds it.
constexpr int kLookWithinMsec = 3000;
// The pause between two looks, so that a printer that comes or goes shows within a few
// seconds without the network being asked all the time.
constexpr std::chrono::milliseconds kBetweenLooks{2000};
// How long finding one printer's address may take.
constexpr std::chrono::milliseconds kAddressWithin{5000};

}  // namespace

// looker_ is declared last in the class, so the mutex, lists and flags it uses are built before
// the thread starts.
NetworkPrinters::NetworkPrinters(std::function<void(const DestinationList&)> afterLook)
    : afterLook_(std::move(afterLook)), looker_([this] { lookAgainAndAgain(); }) {}

NetworkPrinters::~NetworkPrinters() {
    {
        // cancel_ ends a running look or address search, while stopping_ ends the pause and the
        // loop. afterLook_ may still run once before the join returns, so whatever it uses must
        // outlive this destructor.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = 1;
    }
    changed_.notify_all();
    looker_.join();
}

DestinationList NetworkPrinters::found(std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    // Once a wait has ended, even by running out of time, later calls return at once, with the
    // unfinished looking_ until the first look is published.
    if (!waited_) {
        changed_.wait_for(lock, within, [this] { return looked_; });
        waited_ = true;
    }
    return copyOf(looked_ ? found_ : looking_);
}

int NetworkPrinters::keepFound(void* printers, unsigned flags, cups_dest_t* dest) {
    auto* self = static_cast<NetworkPrinters*>(printers);
    const std::lock_guard lock(self->mutex_);
    DestinationList& looking = self->looking_;
    if ((flags & CUPS_DEST_FLAGS_REMOVED) != 0) {
        looking.count = cupsRemoveDest(dest->name, dest->instance, looking.count, &looking.dests);
    } else {
        looking.count = cupsCopyDest(dest, looking.count, &looking.dests);
    }
    return 1;
}

void NetworkPrinters::lookAgainAndAgain() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        // Only what DNS-SD finds: the scheduler's queues are asked for on the program's thread.
        cupsEnumDests(CUPS_DEST_FLAGS_NONE, kLookWithinMsec, &cancel_, CUPS_PRINTER_DISCOVERED,
                      CUPS_PRINTER_DISCOVERED, keepFound, this);
        lock.lock();
        const DestinationList unresolved = publish();
        lock.unlock();
        addAddresses(unresolved);
        lock.lock();
        const DestinationList seen = copyOf(found_);
        lock.unlock();
        afterLook_(seen);
        lock.lock();
        changed_.wait_for(lock, kBetweenLooks, [this] { return stopping_; });
    }
}

DestinationList NetworkPrinters::publish() {
    DestinationList unresolved;
    for (int i = 0; i < looking_.count; ++i) {
        cups_dest_t& printer = looking_.dests[i];
        // found_ still holds the previous look here, so an address found earlier is carried over.
        // A printer missing from one look loses its address and is resolved anew when it comes
        // back.
        const cups_dest_t* before = cupsGetDest(printer.name, nullptr, found_.count, found_.dests);
        const char* address =
            before != nullptr
                ? cupsGetOption(kResolvedDeviceUri, before->num_options, before->options)
                : nullptr;
        if (address != nullptr) {
            printer.num_options =
                cupsAddOption(kResolvedDeviceUri, address, printer.num_options, &printer.options);
        } else {
            unresolved.count = cupsCopyDest(&printer, unresolved.count, &unresolved.dests);
        }
    }
    found_ = std::move(looking_);
    looking_ = DestinationList();
    looked_ = true;
    changed_.notify_all();
    return unresolved;
}

void NetworkPrinters::addAddresses(const DestinationList& unresolved) {
    for (const cups_dest_t& printer : unresolved) {
        const std::string address =
            resolvedDeviceUri(printer, Clock::now() + kAddressWithin, &cancel_);
        const std::lock_guard lock(mutex_);
        // `printer` is only a copy, so the address goes to the entry of that name in found_. When
        // none was found, the entry stays without one and the next publish() returns the printer
        // for another try.
        cups_dest_t* found = cupsGetDest(printer.name, nullptr, found_.count, found_.dests);
        if (found != nullptr && !address.empty()) {
            found->num_options = cupsAddOption(kResolvedDeviceUri, address.c_str(),
                                               found->num_options, &found->options);
        }
        if (stopping_) {
            return;
        }
    }
}

}  // namespace printing
