#pragma once

// The printer configuration of CUPS as the programs reach it: from the module that holds the
// CUPS side (CupsModule.h says why it is one), loaded at the first request and kept for the
// rest of the process. Without the module, nothing is listed and every change is refused,
// saying why; standard error is told once which file could not be loaded and why.

#include <memory>
#include <string>
#include <string_view>

#include "printing/PrinterConfiguration.h"

namespace printing {

class CupsOnDemand final : public PrinterConfiguration {
public:
    // The module that the build made, found where the program's run path says.
    CupsOnDemand();
    // The module of that file name (looked for as dlopen looks) or path.
    explicit CupsOnDemand(std::string module);

    void startEvent() override;
    void anticipateEvent() override;
    PrinterList list() override;
    DefaultChange makeDefault(std::string_view name) override;

private:
    PrinterConfiguration* loaded();
    PrinterConfiguration* failed(std::string why);

    std::string module_;
    std::unique_ptr<PrinterConfiguration> cups_;
    std::string failure_;  // why the module could not be loaded
};

}  // namespace printing
