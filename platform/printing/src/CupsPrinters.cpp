#include "printing/CupsPrinters.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "DestinationList.h"
#include "LocalQueue.h"
#include "NetworkPrinters.h"
#include "SavedDestinations.h"
#include "SchedulerConnection.h"
#include "SchedulerQueues.h"
#include "caseatoz/CaseAtoZ.h"

namespace printing {
namespace {

// How long a later call waits for the late answer of a silent scheduler.
constexpr int kLateAnswerWithinMsec = 100;
// How long the first listing waits for what DNS-SD finds; later ones take the last look.
constexpr std::chrono::milliseconds kFirstLookWithin{500};
// How long finding the address of a printer that DNS-SD announced may take.
constexpr int kResolveWithinMsec = 1000;

// A destination as CUPS names it: "name" or "name/instance".
struct DestinationName {
    explicit DestinationName(std::string_view full) {
        auto slash = full.find('/');
        printer = full.substr(0, slash);
        if (slash != std::string_view::npos) {
            instance = full.substr(slash + 1);
        }
    }

    const char* instanceOrNull() const { return instance ? instance->c_str() : nullptr; }

    std::string printer;
    std::optional<std::string> instance;
};

// CUPS compares names and instances as it does here, folding only a to z.
bool sameDestination(std::string_view a, std::string_view b) {
    DestinationName first(a);
    DestinationName second(b);
    return caseatoz::equal(first.printer, second.printer) &&
           first.instance.has_value() == second.instance.has_value() &&
           (!first.instance || caseatoz::equal(*first.instance, *second.instance));
}

// The default that libcups takes from the environment before any lpoptions file.
struct EnvironmentDefault {
    const char* variable;
    std::string name;
};

std::optional<EnvironmentDefault> environmentDefault() {
    if (const char* lpdest = std::getenv("LPDEST")) {
        return EnvironmentDefault{"LPDEST", lpdest};
    }
    const char* printer = std::getenv("PRINTER");
    if (printer != nullptr && std::string_view(printer) != "lp") {
        return EnvironmentDefault{"PRINTER", printer};
    }
    return std::nullopt;
}

// The saved destinations and every queue for which nothing is saved, in CUPS's order. Left
// out what is saved for a queue that does not exist, it is what CUPS lists for the user: for
// a queue with saved destinations those (the queue and its instances, spelt as saved), else
// the queue. Only the saved options are there, so that the list can be saved again as it is.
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

const cups_dest_t* printerNamed(const std::string& name, const DestinationList& list) {
    return cupsGetDest(name.c_str(), nullptr, list.count, list.dests);
}

// The printers found on the network join the queues, those with a queue once, so that the
// list holds what CUPS programs offer the user.
void addAnnounced(Queues& queues, const DestinationList& announced) {
    for (const cups_dest_t& printer : announced) {
        if (printerNamed(printer.name, queues.list) == nullptr) {
            queues.list.count = cupsCopyDest(const_cast<cups_dest_t*>(&printer), queues.list.count,
                                             &queues.list.dests);
        }
    }
}

// A printer that DNS-SD announces is described by its announcement, also while CUPS keeps a
// temporary queue for it, whose make and model is only that of the driver CUPS made.
const cups_dest_t* describedBy(const cups_dest_t& dest, const Queues& queues,
                               const DestinationList& announced) {
    const cups_dest_t* announcement = printerNamed(dest.name, announced);
    return announcement != nullptr ? announcement : queueOf(dest, queues);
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

// The default that the user asked for, before anything is known of the scheduler.
std::optional<std::string> wantedDefault(const std::optional<std::string>& savedDefault) {
    if (auto fromEnvironment = environmentDefault()) {
        return fromEnvironment->name;
    }
    return savedDefault;
}

// The destination that CUPS programs print to when told no other, as lpstat -d names it: the
// queue as the scheduler spells it, with the instance as it was given. Only a queue of the
// scheduler counts, or a printer found on the network among them.
std::optional<std::string> effectiveDefault(const std::optional<std::string>& savedDefault,
                                            const Queues& queues) {
    std::optional<std::string> wanted = wantedDefault(savedDefault);
    if (!wanted) {
        wanted = queues.schedulerDefault;
    }
    if (!wanted) {
        return std::nullopt;
    }
    const DestinationName name(*wanted);
    const cups_dest_t* queue =
        cupsGetDest(name.printer.c_str(), nullptr, queues.list.count, queues.list.dests);
    if (queue == nullptr) {
        return std::nullopt;
    }
    return name.instance ? std::string(queue->name) + "/" + *name.instance : queue->name;
}

PrinterList listOn(SchedulerConnection& connection, const DestinationList& announced) {
    std::optional<Queues> queues = askQueues(connection);
    if (!queues) {
        return {{}, std::nullopt, connection.failure()};
    }
    addAnnounced(*queues, announced);
    SavedDestinations saved = readSavedDestinations();
    const DestinationList all = withQueues(std::move(saved.list), queues->list);
    PrinterList printers;
    printers.destinations.reserve(static_cast<std::size_t>(all.count));
    for (const cups_dest_t& dest : all) {
        if (const cups_dest_t* printer = describedBy(dest, *queues, announced)) {
            printers.destinations.push_back(
                {fullName(dest), optionOr(dest, *printer, "printer-make-and-model", "Unknown") +
                                     "," + optionOr(dest, *printer, "device-uri", "none")});
        }
    }
    printers.defaultName = effectiveDefault(saved.defaultName, *queues);
    return printers;
}

DefaultChange refused(std::string reason) {
    return {false, std::move(reason)};
}

DefaultChange makeDefaultOn(SchedulerConnection& connection, std::string_view name,
                            const DestinationList& announced) {
    std::optional<Queues> queues = askQueues(connection);
    if (!queues) {
        return refused(connection.failure());
    }
    // A printer found on the network can be the default only once the scheduler has a queue
    // for it; it keeps a temporary one while the printer is used.
    const DestinationName chosen(name);
    const cups_dest_t* announcement = printerNamed(chosen.printer, announced);
    if (announcement != nullptr && printerNamed(chosen.printer, queues->list) == nullptr) {
        if (std::string failure = makeLocalQueue(connection, *announcement, kResolveWithinMsec);
            !failure.empty()) {
            return refused(failure);
        }
    }
    addAnnounced(*queues, announced);
    // The whole list goes back to lpoptions, so that saved instances and options stay, also
    // those of printers that are not queues now.
    DestinationList all = withQueues(readSavedDestinations().list, queues->list);
    const cups_dest_t* found =
        cupsGetDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests);
    if (found == nullptr || queueOf(*found, *queues) == nullptr) {
        return refused("CUPS lists no destination of that name");
    }
    cupsSetDefaultDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests);
    if (cupsSetDests2(connection.http(), all.count, all.dests) != 0) {
        const int writeError = errno;
        // libcups asks the scheduler for its queues before it writes the file.
        if (connection.silent() || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            return refused(connection.failure());
        }
        return refused("cannot write " + userSavedDestinationsFile() + ": " +
                       std::strerror(writeError));
    }

    // lpoptions can be written and still not decide, e.g. when the lpoptions file written is
    // not the one read first; only a default that every CUPS program now sees counts.
    const auto now = effectiveDefault(readSavedDestinations().defaultName, *queues);
    if (!now) {
        return refused("CUPS programs still see no default");
    }
    if (!sameDestination(*now, name)) {
        return refused("CUPS programs still print to \"" + *now + "\" by default");
    }
    return {true, ""};
}

// While the user's default is a printer found on the network, its temporary queue is made
// again whenever the scheduler has taken it away, as it does a minute after the queue's last
// use: otherwise CUPS programs would print to no default at all.
void keepDefaultQueue(const DestinationList& announced) {
    const std::optional<std::string> wanted = wantedDefault(readSavedDestinations().defaultName);
    if (!wanted) {
        return;
    }
    const cups_dest_t* printer = printerNamed(DestinationName(*wanted).printer, announced);
    if (printer == nullptr) {
        return;
    }
    SchedulerConnection connection;
    if (!connection.connected()) {
        return;
    }
    const std::optional<Queues> queues = askQueues(connection);
    if (queues && printerNamed(printer->name, queues->list) == nullptr) {
        makeLocalQueue(connection, *printer, kResolveWithinMsec);
    }
}

}  // namespace

CupsPrinters::CupsPrinters() : network_(std::make_unique<NetworkPrinters>(keepDefaultQueue)) {}
CupsPrinters::~CupsPrinters() = default;

PrinterList CupsPrinters::list() {
    std::string failure;
    auto connection = connect(failure);
    if (connection == nullptr) {
        return {{}, std::nullopt, failure};
    }
    PrinterList printers = listOn(*connection, network_->found(kFirstLookWithin));
    keepIfSilent(std::move(connection));
    return printers;
}

DefaultChange CupsPrinters::makeDefault(std::string_view name) {
    auto overriding = environmentDefault();
    if (overriding && !sameDestination(overriding->name, name)) {
        return refused(std::string(overriding->variable) + " names \"" + overriding->name +
                       "\", which CUPS programs take before lpoptions");
    }
    std::string failure;
    auto connection = connect(failure);
    if (connection == nullptr) {
        return refused(failure);
    }
    DefaultChange change = makeDefaultOn(*connection, name, network_->found(kFirstLookWithin));
    keepIfSilent(std::move(connection));
    return change;
}

std::unique_ptr<SchedulerConnection> CupsPrinters::connect(std::string& failure) {
    if (unanswered_ != nullptr) {
        if (!unanswered_->heardWithin(kLateAnswerWithinMsec)) {
            failure = unanswered_->failure();
            return nullptr;
        }
        unanswered_.reset();
    }
    auto connection = std::make_unique<SchedulerConnection>();
    if (!connection->connected()) {
        failure = connection->failure();
        return nullptr;
    }
    return connection;
}

void CupsPrinters::keepIfSilent(std::unique_ptr<SchedulerConnection> connection) {
    if (connection->silent()) {
        unanswered_ = std::move(connection);
    }
}

}  // namespace printing
