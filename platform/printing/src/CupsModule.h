#pragma once

// The CUPS side of the printing layer is a module of its own, which the layer loads when the
// printers are first asked for: libcups and the TLS and Kerberos libraries that come with it
// would otherwise cost every program their memory and their loading from the start. The
// module gives its printer configuration through one function.

#include "printing/PrinterConfiguration.h"

namespace printing {

using MakeCupsPrinters = PrinterConfiguration* (*)();
constexpr const char* kMakeCupsPrinters = "vantrel_make_cups_printers";

}  // namespace printing
