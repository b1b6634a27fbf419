#include "printing/CupsPrinters.h"

#include <cups/cups.h>

#include <cstdlib>

#include "caseatoz/CaseAtoZ.h"

namespace printing {
namespace {

constexpr int kAnswerWithinMsec = 2000;

// A list of destinations that libcups allocated and this object frees.
struct DestinationList {
    DestinationList() = default;
    DestinationList(const DestinationList&) = delete;
    DestinationList& operator=(const DestinationList&) = delete;
    ~DestinationList() { cupsFreeDests(count, dests); }

    int count = 0;
    cups_dest_t* dests = nullptr;
};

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

std::string fullName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr) {
        name += '/';
        name += dest.instance;
    }
    return name;
}

std::string optionOr(const cups_dest_t& dest, const char* option, const char* fallback) {
    const char* value = cupsGetOption(option, dest.num_options, dest.options);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The default that libcups takes from the environment before any lpoptions file.
std::optional<std::string> environmentDefault() {
    if (const char* lpdest = std::getenv("LPDEST")) {
        return lpdest;
    }
    const char* printer = std::getenv("PRINTER");
    if (printer != nullptr && std::string_view(printer) != "lp") {
        return printer;
    }
    return std::nullopt;
}

int keepDestination(void* data, unsigned flags, cups_dest_t* dest) {
    auto* list = static_cast<DestinationList*>(data);
    if ((flags & CUPS_DEST_FLAGS_REMOVED) == 0) {
        // cupsCopyDest keeps the list in CUPS's order: by name, then by instance.
        list->count = cupsCopyDest(dest, list->count, &list->dests);
    }
    return 1;
}

}  // namespace

bool CupsPrinters::schedulerAnswers() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kAnswerWithinMsec, nullptr);
    if (http == nullptr) {
        return false;
    }
    httpSetTimeout(http, kAnswerWithinMsec / 1000.0, nullptr, nullptr);
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    bool answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
    return answered;
}

std::vector<Destination> CupsPrinters::destinations() {
    // cupsGetDests2 would also wait for printers announced on the network (a quarter of a
    // second whenever Avahi runs, whether or not any printer answers); a timeout of 0
    // lists the scheduler's queues and the saved instances only, which is what a click needs.
    DestinationList list;
    cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, 0, 0, keepDestination, &list);

    std::vector<Destination> destinations;
    destinations.reserve(static_cast<std::size_t>(list.count));
    for (int i = 0; i < list.count; ++i) {
        const cups_dest_t& dest = list.dests[i];
        destinations.push_back(
            {fullName(dest), optionOr(dest, "printer-make-and-model", "Unknown") + "," +
                                 optionOr(dest, "device-uri", "none")});
    }
    return destinations;
}

std::optional<std::string> CupsPrinters::defaultName() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) {
        return std::nullopt;
    }
    std::string name = fullName(*dest);
    cupsFreeDests(1, dest);
    return name;
}

bool CupsPrinters::makeDefault(std::string_view name) {
    auto overriding = environmentDefault();
    if (overriding && !sameDestination(*overriding, name)) {
        return false;
    }

    // The whole list goes back to lpoptions, so that saved instances and options stay.
    DestinationList all;
    all.count = cupsGetDests2(CUPS_HTTP_DEFAULT, &all.dests);
    DestinationName chosen(name);
    if (cupsGetDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests) ==
        nullptr) {
        return false;
    }
    cupsSetDefaultDest(chosen.printer.c_str(), chosen.instanceOrNull(), all.count, all.dests);
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, all.count, all.dests) != 0) {
        return false;
    }

    // lpoptions can be written and still not decide, e.g. when the lpoptions file written is
    // not the one read first; only a default that every CUPS program now sees counts.
    auto now = defaultName();
    return now && sameDestination(*now, name);
}

}  // namespace printing
