#include "printing/CupsPrinters.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "DefaultDestination.h"
#include "DefaultLine.h"
#include "DestinationList.h"
#include "DestinationName.h"
#include "SavedDestinations.h"
#include "SchedulerConnection.h"
#include "SchedulerQueues.h"

namespace printing {
namespace {

// How long a later call waits for the late answer of a silent scheduler.
constexpr int kLateAnswerWithinMsec = 100;

// The saved destinations and every queue for which nothing is saved, in CUPS's order. Left
// out what is saved for a queue that does not exist, it is what CUPS lists for the user: for
// a queue with saved destinations those (the queue and its instances, spelt as saved), else
// the queue. Only the saved options are there.
DestinationList withQueues(DestinationList saved, const DestinationList& queues) {
    for (const cups_dest_t& queue : queues) {
        // Added only where nothing is saved for the queue.
        saved.count = cupsAddDest(queue.name, nullptr, saved.count, &saved.dests);
    }
    return saved;
}

const cups_dest_t* queueOf(const cups_dest_t& dest, const Queues& queues) {
    return cupsGetDest(dest.name, nullptr, queues.list.count, queues.list.dests);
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

PrinterList listingOf(const Queues& queues) {
    SavedDestinations saved = readSavedDestinations();
    const DestinationList all = withQueues(std::move(saved.list), queues.list);
    PrinterList printers;
    printers.destinations.reserve(static_cast<std::size_t>(all.count));
    for (const cups_dest_t& dest : all) {
        if (const cups_dest_t* queue = queueOf(dest, queues)) {
            printers.destinations.push_back(
                {fullName(dest), optionOr(dest, *queue, "printer-make-and-model", "Unknown") + "," +
                                     optionOr(dest, *queue, "device-uri", "none")});
        }
    }
    printers.defaultName = effectiveDefault(saved.defaultName, queues);
    return printers;
}

DefaultChange refused(std::string reason) {
    return {false, std::move(reason)};
}

}  // namespace

CupsPrinters::CupsPrinters() = default;
CupsPrinters::~CupsPrinters() = default;

void CupsPrinters::startEvent() {
    deadline_ = Clock::now() + kEventBudget;
    listed_.reset();
}

PrinterList CupsPrinters::list() {
    std::string failure;
    std::optional<Queues> queues = askQueues(failure);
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
    return listingOf(*listed_);
}

DefaultChange CupsPrinters::makeDefault(std::string_view name) {
    auto overriding = environmentDefault();
    if (overriding && !sameDestination(overriding->name, name)) {
        return refused(std::string(overriding->variable) + " names \"" + overriding->name +
                       "\", which CUPS programs take before lpoptions");
    }
    std::unique_ptr<Queues> asked;
    if (listed_ == nullptr) {
        std::string failure;
        std::optional<Queues> queues = askQueues(failure);
        if (!queues) {
            return refused(failure);
        }
        asked = std::make_unique<Queues>(std::move(*queues));
    }
    const Queues& queues = listed_ != nullptr ? *listed_ : *asked;
    const DestinationList all = withQueues(readSavedDestinations().list, queues.list);
    const DestinationName chosen(name);
    const cups_dest_t* found =
        cupsGetDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests);
    if (found == nullptr || queueOf(*found, queues) == nullptr) {
        return refused("CUPS lists no destination of that name");
    }
    const std::string spelt = fullName(*found);
    if (!fitsLpoptions(spelt)) {
        return refused("lpoptions cannot hold the name \"" + spelt + "\"");
    }
    return saveDefault(userSavedDestinationsFile(), spelt, name, queues);
}

std::optional<Queues> CupsPrinters::askQueues(std::string& failure) {
    if (!deadline_) {
        startEvent();
    }
    bool kept = false;
    SchedulerConnection* connection = this->connection(failure, kept);
    if (connection == nullptr) {
        return std::nullopt;
    }
    std::optional<Queues> queues = printing::askQueues(*connection, *deadline_);
    if (!queues && kept && connection->closedUnanswered()) {
        // The scheduler closed the kept connection meanwhile; ask once more, on a new one.
        connection_.reset();
        return askQueues(failure);
    }
    if (!queues) {
        failure = connection->failure();
    }
    return queues;
}

SchedulerConnection* CupsPrinters::connection(std::string& failure, bool& kept) {
    if (connection_ != nullptr && connection_->silent()) {
        if (!connection_->heardWithin(kLateAnswerWithinMsec)) {
            failure = connection_->failure();
            return nullptr;
        }
        connection_.reset();
    }
    kept = connection_ != nullptr && connection_->reusable();
    if (!kept) {
        connection_ = std::make_unique<SchedulerConnection>(*deadline_);
        if (!connection_->connected()) {
            failure = connection_->failure();
            connection_.reset();
            return nullptr;
        }
    }
    return connection_.get();
}

}  // namespace printing
