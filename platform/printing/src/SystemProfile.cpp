/*
 * Answers the printer parts of a Windows-style profile, the "Devices" section and the "device" key
 * of "windows", from a PrinterConfiguration. Reads and key names go through listing(), which keeps
 * one list for the length of a shared listing. A write picks the printer its value names from that
 * list, asks the configuration to make it the default and has the next read list afresh.
 */
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "CurrentSharedListing.h"
#include "caseatoz/CaseAtoZ.h"
#include "printing/SystemProfile.h"

namespace printing {
namespace {

constexpr std::string_view kDevicesSection = "Devices";
constexpr std::string_view kWindowsSection = "windows";
constexpr std::string_view kDeviceKey = "device";

bool isDevice(std::string_view section, std::string_view key) {
    return caseatoz::equal(section, kWindowsSection) && caseatoz::equal(key, kDeviceKey);
}

const Destination* findByName(const std::vector<Destination>& destinations, std::string_view name) {
    auto found = std::find_if(destinations.begin(), destinations.end(),
                              [&](const auto& d) { return caseatoz::equal(d.name, name); });
    return found == destinations.end() ? nullptr : &*found;
}

// The printer that a `device` value names. A name may itself hold commas, so the longest
// listed name that the value starts with, followed by a comma or by nothing, is taken;
// without commas in names that is the text before the first comma.
const Destination* findNamedBy(const std::vector<Destination>& destinations,
                               std::string_view device) {
    const Destination* best = nullptr;
    // With "Lab" and "Lab,2" listed, the value "Lab,2,x" starts with both names followed by a
    // comma; the second wins with 5 characters against 3. The index after the name is in range, as
    // the value is longer than the name whenever it is read. Of names equally long the first
    // listed stays.
    for (const auto& destination : destinations) {
        const std::string& name = destination.name;
        bool names = caseatoz::startsWith(device, name) &&
                     (device.size() == name.size() || device[name.size()] == ',');
        if (names && !name.empty() && (best == nullptr || name.size() > best->name.size())) {
            best = &destination;
        }
    }
    return best;
}

// The name part of a `device` value that names no listed printer: what stands before its
// first comma.
std::string_view namePartOf(std::string_view device) {
    return device.substr(0, device.find(','));
}

void reportRefusal(std::string_view printer, std::string_view reason) {
    std::fprintf(stderr, "%s: cannot make \"%.*s\" the default printer: %.*s\n",
                 program_invocation_short_name, static_cast<int>(printer.size()), printer.data(),
                 static_cast<int>(reason.size()), reason.data());
    std::fflush(stderr);
}

}  // namespace

SystemProfile::SystemProfile(std::unique_ptr<PrinterConfiguration> configuration)
    : configuration_(std::move(configuration)) {}

PrinterList SystemProfile::listing() {
    const unsigned long shared = currentSharedListing();
    if (shared == kNoSharedListing) {
        configuration_->startEvent();
        return configuration_->list();
    }
    // heldIn_ tells which shared listing the held list belongs to, eventIn_ which one has already
    // started its event. They part after a write, which clears only heldIn_: the printers are then
    // listed again, but within the same event, so startEvent() is not called twice for one shared
    // listing.
    if (heldIn_ != shared) {
        if (eventIn_ != shared) {
            configuration_->startEvent();
            eventIn_ = shared;
        }
        held_ = configuration_->list();
        heldIn_ = shared;
    }
    return held_;
}

bool SystemProfile::owns(std::string_view section, std::string_view key) const {
    return ownsSection(section) || isDevice(section, key);
}

bool SystemProfile::ownsSection(std::string_view section) const {
    return caseatoz::equal(section, kDevicesSection);
}

std::optional<std::string> SystemProfile::read(std::string_view section, std::string_view key) {
    if (ownsSection(section) && !key.empty()) {
        const PrinterList printers = listing();
        if (const Destination* found = findByName(printers.destinations, key)) {
            return found->value;
        }
        return std::nullopt;
    }
    if (isDevice(section, key)) {
        const PrinterList printers = listing();
        if (!printers.defaultName) {
            return std::nullopt;
        }
        const Destination* found = findByName(printers.destinations, *printers.defaultName);
        // A default that is not among the listed printers still gives its name and the comma, with
        // nothing after it: "Lab" reads as "Lab,".
        return *printers.defaultName + "," + (found != nullptr ? found->value : std::string());
    }
    return std::nullopt;
}

std::vector<std::string> SystemProfile::keyNames(std::string_view section) {
    std::vector<std::string> names;
    if (ownsSection(section)) {
        // listing() returns a copy, so moving the names out of it leaves the held list whole.
        for (auto& destination : listing().destinations) {
            names.push_back(std::move(destination.name));
        }
    }
    return names;
}

bool SystemProfile::write(std::string_view section, std::string_view key, std::string_view value) {
    if (!isDevice(section, key)) {
        return false;
    }
    const PrinterList printers = listing();
    // Dropped before the change is tried, so that the next read lists again whether it was made or
    // refused. `printers` is a copy and stays usable below.
    heldIn_ = kNoSharedListing;
    const Destination* chosen = findNamedBy(printers.destinations, value);
    if (chosen == nullptr) {
        // When the listing itself reported a failure, that is given as the reason, since the
        // printer may be missing from the list only because of it.
        reportRefusal(namePartOf(value), printers.failure.empty()
                                             ? "no printer of that name is installed"
                                             : printers.failure);
        return false;
    }
    const DefaultChange change = configuration_->makeDefault(chosen->name);
    if (!change.made) {
        reportRefusal(chosen->name, change.refusal);
    }
    return change.made;
}

void SystemProfile::anticipateEvent() {
    configuration_->anticipateEvent();
}

}  // namespace printing
