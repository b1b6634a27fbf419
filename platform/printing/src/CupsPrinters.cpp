#include "printing/CupsPrinters.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "DefaultDestination.h"
#include "DefaultLine.h"
#include "DestinationList.h"
#include "DestinationName.h"
#include "LocalQueue.h"
#include "NetworkPrinters.h"
#include "SavedDestinations.h"
#include "SchedulerConnection.h"
#include "SchedulerQueues.h"

namespace printing {
namespace {

// How long a later call waits for the late answer of a silent scheduler.
constexpr int kLateAnswerWithinMsec = 100;
// How long the first listing waits for what DNS-SD finds; later ones take the last look.
constexpr std::chrono::milliseconds kFirstLookWithin{500};
// How old an anticipated answer may be when a listing takes it: the pointer rests on the icon
// a moment before the click, and a queue added or removed more than this before the click
// should show as it is.
constexpr std::chrono::milliseconds kAnticipatedAnswerFor{1000};

// The saved destinations (a queue and its instances, spelt as saved, with the saved options
// only) and every queue for which nothing is saved, in CUPS's order.
DestinationList withQueues(DestinationList saved, const DestinationList& queues) {
    for (const cups_dest_t& queue : queues) {
        // Adds nothing where the queue is saved already.
        saved.count = cupsAddDest(queue.name, nullptr, saved.count, &saved.dests);
    }
    return saved;
}

const cups_dest_t* printerNamed(const std::string& name, const DestinationList& list) {
    return cupsGetDest(name.c_str(), nullptr, list.count, list.dests);
}

// What CUPS programs offer the user: the scheduler's queues and the printers found on the
// network, a printer that is both once.
Queues offered(const Queues& queues, const DestinationList& announced) {
    Queues all{copyOf(queues.list), queues.schedulerDefault, queues.leftOut};
    for (const cups_dest_t& printer : announced) {
        if (printerNamed(printer.name, all.list) == nullptr) {
            all.list.count =
                cupsCopyDest(const_cast<cups_dest_t*>(&printer), all.list.count, &all.list.dests);
        }
    }
    return all;
}

// A printer that DNS-SD announces is described by its announcement, also while CUPS keeps a
// temporary queue for it, whose make and model is only that of the driver CUPS made for it.
const cups_dest_t* describedBy(const cups_dest_t& dest, const Queues& all,
                               const DestinationList& announced) {
    const cups_dest_t* announcement = printerNamed(dest.name, announced);
    return announcement != nullptr ? announcement : printerNamed(dest.name, all.list);
}

// A saved option comes first, as libcups merges the queue's attributes under it.
std::string optionOr(const cups_dest_t& dest, const cups_dest_t& queue, const char* option,
                     const char* fallback) {
    const char* value = cupsGetOption(option, dest.num_options, dest.options);
    if (value == nullptr) {
        value = cupsGetOption(option, queue.num_options, queue.options);
    }
    return value != nullptr && *value != '\0' ? value : fallback;
}

PrinterList listingOf(const Queues& queues, const DestinationList& announced) {
    const Queues printers = offered(queues, announced);
    SavedDestinations saved = readSavedDestinations();
    const DestinationList all = withQueues(std::move(saved.list), printers.list);
    PrinterList listing;
    listing.destinations.reserve(static_cast<std::size_t>(all.count));
    for (const cups_dest_t& dest : all) {
        // What is saved for a queue that no longer exists is not listed, as CUPS does.
        if (const cups_dest_t* printer = describedBy(dest, printers, announced)) {
            listing.destinations.push_back(
                {fullName(dest), optionOr(dest, *printer, "printer-make-and-model", "Unknown") +
                                     "," + optionOr(dest, *printer, "device-uri", "none")});
        }
    }
    listing.defaultName = effectiveDefault(saved.defaultName, printers);
    return listing;
}

DefaultChange refused(std::string reason) {
    return {false, std::move(reason)};
}

// While the user's default is a printer found on the network, its temporary queue is made
// again whenever the scheduler has taken it away, as it does a minute after the queue's last
// use: CUPS programs would otherwise print to no default at all. Runs on the looking thread,
// on a connection of its own.
void keepDefaultQueue(const DestinationList& announced) {
    const auto fromEnvironment = environmentDefault();
    const std::optional<std::string> wanted =
        fromEnvironment ? fromEnvironment->name : readSavedDestinations().defaultName;
    if (!wanted) {
        return;
    }
    const cups_dest_t* printer = printerNamed(DestinationName(*wanted).printer, announced);
    if (printer == nullptr) {
        return;
    }
    const auto deadline = Clock::now() + kQueueChoiceBudget;
    SchedulerConnection connection(deadline);
    if (!connection.connected()) {
        return;
    }
    const std::optional<Queues> queues = askQueues(connection, deadline);
    if (queues && printerNamed(printer->name, queues->list) == nullptr) {
        makeLocalQueue(connection, *printer, deadline);
    }
}

}  // namespace

CupsPrinters::CupsPrinters() : network_(std::make_unique<NetworkPrinters>(keepDefaultQueue)) {}

CupsPrinters::~CupsPrinters() {
    endAnticipation();
}

void CupsPrinters::startEvent() {
    deadline_ = Clock::now() + kEventBudget;
    listed_.reset();
}

void CupsPrinters::anticipateEvent() {
    if (anticipating_.valid() &&
        anticipating_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    endAnticipation();
    if (holdsFreshAnticipation()) {
        return;
    }
    anticipating_ = std::async(std::launch::async, [this] {
        std::string failure;
        std::optional<Queues> queues = askQueues(failure, Clock::now() + kEventBudget);
        return Anticipated{queues ? std::make_unique<Queues>(std::move(*queues)) : nullptr,
                           Clock::now()};
    });
}

void CupsPrinters::endAnticipation() {
    if (anticipating_.valid()) {
        anticipated_ = anticipating_.get();
    }
}

bool CupsPrinters::holdsFreshAnticipation() const {
    return anticipated_ && Clock::now() - anticipated_->answeredAt <= kAnticipatedAnswerFor;
}

std::optional<Queues> CupsPrinters::takeAnticipated() {
    endAnticipation();
    std::optional<Queues> taken;
    if (holdsFreshAnticipation() && anticipated_->queues != nullptr) {
        taken = std::move(*anticipated_->queues);
    }
    anticipated_.reset();
    return taken;
}

PrinterList CupsPrinters::list() {
    std::string failure;
    std::optional<Queues> queues = takeAnticipated();
    if (!queues) {
        queues = askQueues(failure);
    }
    if (!queues) {
        listed_.reset();
        return {{}, std::nullopt, failure};
    }
    if (queues->leftOut != leftOutTold_) {
        leftOutTold_ = queues->leftOut;
        std::fprintf(stderr, "%s: the scheduler names %d printers more than the %d listed\n",
                     program_invocation_short_name, queues->leftOut, kMostQueues);
        std::fflush(stderr);
    }
    listed_ = std::make_unique<Queues>(std::move(*queues));
    announced_ = std::make_unique<DestinationList>(announced());
    return listingOf(*listed_, *announced_);
}

DefaultChange CupsPrinters::makeDefault(std::string_view name) {
    auto overriding = environmentDefault();
    if (overriding && !sameDestination(overriding->name, name)) {
        return refused(std::string(overriding->variable) + " names \"" + overriding->name +
                       "\", which CUPS programs take before lpoptions");
    }
    endAnticipation();
    std::unique_ptr<Queues> asked;
    if (listed_ == nullptr) {
        std::string failure;
        std::optional<Queues> queues = askQueues(failure);
        if (!queues) {
            return refused(failure);
        }
        asked = std::make_unique<Queues>(std::move(*queues));
    }
    const Queues& scheduled = listed_ != nullptr ? *listed_ : *asked;
    const DestinationList network = listed_ != nullptr ? copyOf(*announced_) : announced();
    const DestinationName chosen(name);
    const Queues queues = offered(scheduled, network);
    const DestinationList all = withQueues(readSavedDestinations().list, queues.list);
    const cups_dest_t* found =
        cupsGetDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests);
    if (found == nullptr || printerNamed(found->name, queues.list) == nullptr) {
        return refused("CUPS lists no destination of that name");
    }
    const std::string spelt = fullName(*found);
    if (!fitsLpoptions(spelt)) {
        return refused("lpoptions cannot hold the name \"" + spelt + "\"");
    }
    // A printer found on the network can be the default only once the scheduler has a queue
    // for it, which it keeps while the printer is used.
    if (printerNamed(chosen.printer, scheduled.list) == nullptr) {
        std::string failure;
        bool kept = false;
        SchedulerConnection* connection = this->connection(failure, kept, *deadline_);
        if (connection == nullptr) {
            return refused(failure);
        }
        const auto madeBy = *deadline_ - kEventBudget + kQueueChoiceBudget;
        failure = makeLocalQueue(*connection, *printerNamed(chosen.printer, network), madeBy);
        if (!failure.empty()) {
            return refused(failure);
        }
    }
    return saveDefault(userSavedDestinationsFile(), spelt, name, queues);
}

std::optional<Queues> CupsPrinters::askQueues(std::string& failure) {
    if (!deadline_) {
        startEvent();
    }
    return askQueues(failure, *deadline_);
}

std::optional<Queues> CupsPrinters::askQueues(std::string& failure, Clock::time_point deadline) {
    bool kept = false;
    SchedulerConnection* connection = this->connection(failure, kept, deadline);
    if (connection == nullptr) {
        return std::nullopt;
    }
    std::optional<Queues> queues = printing::askQueues(*connection, deadline);
    if (!queues && kept && connection->closedUnanswered()) {
        // The scheduler closed the kept connection meanwhile; ask once more, on a new one.
        connection_.reset();
        return askQueues(failure, deadline);
    }
    if (!queues) {
        failure = connection->failure();
    }
    return queues;
}

DestinationList CupsPrinters::announced() {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
    return network_->found(std::clamp(left, std::chrono::milliseconds(0), kFirstLookWithin));
}

SchedulerConnection* CupsPrinters::connection(std::string& failure, bool& kept,
                                              Clock::time_point deadline) {
    if (connection_ != nullptr && connection_->silent()) {
        if (!connection_->heardWithin(kLateAnswerWithinMsec)) {
            failure = connection_->failure();
            return nullptr;
        }
        connection_.reset();
    }
    kept = connection_ != nullptr && connection_->reusable();
    if (!kept) {
        connection_ = std::make_unique<SchedulerConnection>(deadline);
        if (!connection_->connected()) {
            failure = connection_->failure();
            connection_.reset();
            return nullptr;
        }
    }
    return connection_.get();
}

}  // namespace printing
