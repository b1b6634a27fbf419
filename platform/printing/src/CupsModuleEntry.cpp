#include "CupsModule.h"
#include "printing/CupsPrinters.h"

// The caller owns the configuration.
extern "C" __attribute__((visibility("default"))) printing::PrinterConfiguration*
vantrel_make_cups_printers() {
    return new printing::CupsPrinters();
}
