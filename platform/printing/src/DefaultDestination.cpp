/*
 * Works out which destination CUPS programs would use by default, and changes that choice in an
 * lpoptions file. Saving edits the file first and then computes the effective default afresh from
 * the environment, the saved destinations and the given queues. If the result isn't the requested
 * destination, the edit is undone and the choice refused.
 */
#include "DefaultDestination.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "DefaultLine.h"
#include "DestinationName.h"
#include "SavedDestinations.h"

namespace printing {
namespace {

std::string cannotWrite(const std::string& file, int error) {
    return "cannot write " + file + ": " + std::strerror(error);
}

}  // namespace

DefaultChange saveDefault(const std::string& file, const std::string& spelt, std::string_view name,
                          const Queues& queues) {
    int error = 0;
    // An empty result without an error counts as an empty text, and undoing then deletes the file
    // instead of restoring it.
    const std::optional<std::string> before = readWhole(file, error);
    if (error == 0) {
        error = replaceWhole(file, withDefault(before.value_or(""), spelt));
    }
    if (error != 0) {
        return {false, cannotWrite(file, error)};
    }
    const auto now = effectiveDefault(readSavedDestinations().defaultName, queues);
    if (now && sameDestination(*now, name)) {
        return {true, ""};
    }
    if (before) {
        replaceWhole(file, *before);
    } else {
        ::unlink(file.c_str());
    }
    return {false, now ? "CUPS programs still print to \"" + *now + "\" by default"
                       : "CUPS programs still see no default"};
}

std::optional<EnvironmentDefault> environmentDefault() {
    if (const char* lpdest = std::getenv("LPDEST")) {
        return EnvironmentDefault{"LPDEST", lpdest};
    }
    const char* printer = std::getenv("PRINTER");
    // A PRINTER of exactly "lp" is passed over, so the saved default still counts.
    if (printer != nullptr && std::string_view(printer) != "lp") {
        return EnvironmentDefault{"PRINTER", printer};
    }
    return std::nullopt;
}

std::optional<std::string> effectiveDefault(const std::optional<std::string>& savedDefault,
                                            const Queues& queues) {
    std::optional<std::string> wanted;
    if (auto fromEnvironment = environmentDefault()) {
        wanted = fromEnvironment->name;
    } else {
        // The first source that names something decides: a saved default whose queue is gone gives
        // no default, not the scheduler's.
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
    // Only the printer part was looked up: "Office/draft" with a queue "office" gives
    // "office/draft".
    return name.instance ? std::string(queue->name) + "/" + *name.instance : queue->name;
}

}  // namespace printing
