#include "printing/CupsPrinters.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "DestinationList.h"
#include "SavedDestinations.h"
#include "SchedulerConnection.h"
#include "SchedulerQueues.h"
#include "caseatoz/CaseAtoZ.h"

namespace printing {
namespace {

// How long a later call waits for the late answer of a silent scheduler.
constexpr int kLateAnswerWithinMsec = 100;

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

// A saved option comes first, as libcups merges the queue's attributes under it.
std::string optionOr(const cups_dest_t& dest, const cups_dest_t& queue, const char* option,
                     const char* fallback) {
    const char* value = cupsGetOption(option, dest.num_options, dest.options);
    if (value == nullptr) {
        value = cupsGetOption(option, queue.num_options, queue.options);
    }
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The destination that CUPS programs print to when told no other, as lpstat -d names it: the
// queue as the scheduler spells it, with the instance as it was given. Only a queue of the
// scheduler counts.
std::optional<std::string> effectiveDefault(const std::optional<std::string>& savedDefault,
                                            const Queues& queues) {
    std::optional<std::string> wanted;
    if (auto fromEnvironment = environmentDefault()) {
        wanted = fromEnvironment->name;
    } else {
        wanted = savedDefault ? savedDefault : queues.schedulerDefault;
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

PrinterList listOn(SchedulerConnection& connection) {
    std::optional<Queues> queues = askQueues(connection);
    if (!queues) {
        return {{}, std::nullopt, connection.failure()};
    }
    SavedDestinations saved = readSavedDestinations();
    const DestinationList all = withQueues(std::move(saved.list), queues->list);
    PrinterList printers;
    printers.destinations.reserve(static_cast<std::size_t>(all.count));
    for (const cups_dest_t& dest : all) {
        if (const cups_dest_t* queue = queueOf(dest, *queues)) {
            printers.destinations.push_back(
                {fullName(dest), optionOr(dest, *queue, "printer-make-and-model", "Unknown") + "," +
                                     optionOr(dest, *queue, "device-uri", "none")});
        }
    }
    printers.defaultName = effectiveDefault(saved.defaultName, *queues);
    return printers;
}

DefaultChange refused(std::string reason) {
    return {false, std::move(reason)};
}

DefaultChange makeDefaultOn(SchedulerConnection& connection, std::string_view name) {
    std::optional<Queues> queues = askQueues(connection);
    if (!queues) {
        return refused(connection.failure());
    }
    // The whole list goes back to lpoptions, so that saved instances and options stay, also
    // those of printers that are not queues now.
    DestinationList all = withQueues(readSavedDestinations().list, queues->list);
    const DestinationName chosen(name);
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

}  // namespace

CupsPrinters::CupsPrinters() = default;
CupsPrinters::~CupsPrinters() = default;

PrinterList CupsPrinters::list() {
    std::string failure;
    auto connection = connect(failure);
    if (connection == nullptr) {
        return {{}, std::nullopt, failure};
    }
    PrinterList printers = listOn(*connection);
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
    DefaultChange change = makeDefaultOn(*connection, name);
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
