#pragma once

// The printer configuration that the profile functions use, chosen once at start: CUPS when a
// scheduler answers, else WIN.INI's own lines; VANTREL_PRINTERS=cups|file forces either.

#include <memory>

#include "printing/PrinterConfiguration.h"
#include "printing/SystemProfile.h"

namespace printing {

enum class PrinterSource { Automatic, Cups, File };

// Installs the configuration for `source`; with File (or Automatic and no scheduler) nothing
// is installed and WIN.INI keeps its printers in the file.
void installSystemPrinters(PrinterSource);
// Installs `configuration` in place of the system's, for tests and other back ends.
void installSystemPrinters(std::unique_ptr<PrinterConfiguration> configuration);
// The installed mapping, or nullptr.
SystemProfile* systemPrinters();
void uninstallSystemPrinters();

}  // namespace printing
