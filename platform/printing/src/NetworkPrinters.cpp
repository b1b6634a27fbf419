#include "NetworkPrinters.h"

#include <utility>

namespace printing {
namespace {

// A look ends when the announcements have settled, after about a second; this bounds it.
constexpr int kLookWithinMsec = 3000;
// The pause between two looks, so that a printer that comes or goes shows within a few
// seconds without the network being asked all the time.
constexpr std::chrono::milliseconds kBetweenLooks{2000};

}  // namespace

NetworkPrinters::NetworkPrinters(std::function<void(const DestinationList&)> afterLook)
    : afterLook_(std::move(afterLook)), looker_([this] { lookAgainAndAgain(); }) {}

NetworkPrinters::~NetworkPrinters() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = 1;
    }
    changed_.notify_all();
    looker_.join();
}

DestinationList NetworkPrinters::found(std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, within, [this] { return looked_; });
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
        found_ = std::move(looking_);
        looking_ = DestinationList();
        looked_ = true;
        const DestinationList seen = copyOf(found_);
        changed_.notify_all();
        lock.unlock();
        afterLook_(seen);
        lock.lock();
        changed_.wait_for(lock, kBetweenLooks, [this] { return stopping_; });
    }
}

}  // namespace printing
