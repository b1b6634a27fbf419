#include <type_traits>

#include "CupsModule.h"
#include "printing/CupsPrinters.h"

// The caller owns the configuration.
extern "C" __attribute__((visibility("default"))) printing::PrinterConfiguration*
vantrel_make_cups_printers() {
    return new printing::CupsPrinters();
}

// The loader finds the function by the name and takes it for the type of the module's header.
static_assert(std::is_same_v<decltype(&vantrel_make_cups_printers), printing::MakeCupsPrinters>);
