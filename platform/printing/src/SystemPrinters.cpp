/*
 * Holds the program's one SystemProfile and decides whether there is one. Installing from a source
 * resolves Automatic through the environment or a probe of the scheduler, then either wraps a
 * CupsOnDemand in a new profile or removes the current one, after which systemPrinters() returns
 * null.
 */
#include <cstdlib>
#include <string_view>
#include <utility>

#include "caseatoz/CaseAtoZ.h"
#include "printing/CupsOnDemand.h"
#include "printing/SchedulerProbe.h"
#include "printing/SystemPrinters.h"

namespace printing {
namespace {

std::unique_ptr<SystemProfile>& installed() {
    static std::unique_ptr<SystemProfile> profile;
    return profile;
}

// VANTREL_PRINTERS=cups|file; anything else leaves the choice to whether a scheduler answers.
PrinterSource chosenSource() {
    const char* setting = std::getenv("VANTREL_PRINTERS");
    std::string_view value = setting != nullptr ? setting : "";
    if (caseatoz::equal(value, "cups")) {
        return PrinterSource::Cups;
    }
    if (caseatoz::equal(value, "file")) {
        return PrinterSource::File;
    }
    return schedulerAnswers(configuredScheduler()) ? PrinterSource::Cups : PrinterSource::File;
}

}  // namespace

void installSystemPrinters(PrinterSource source) {
    // chosenSource() returns Cups or File, so Automatic does not reach the test below.
    if (source == PrinterSource::Automatic) {
        source = chosenSource();
    }
    if (source == PrinterSource::Cups) {
        installSystemPrinters(std::make_unique<CupsOnDemand>());
    } else {
        uninstallSystemPrinters();
    }
}

void installSystemPrinters(std::unique_ptr<PrinterConfiguration> configuration) {
    // Replacing the profile destroys the former one, so pointers got earlier from systemPrinters()
    // dangle.
    installed() = std::make_unique<SystemProfile>(std::move(configuration));
}

SystemProfile* systemPrinters() {
    return installed().get();
}

void uninstallSystemPrinters() {
    installed().reset();
}

}  // namespace printing
