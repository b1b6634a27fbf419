#pragma once

// The printer configuration kept by CUPS, reached through libcups at the server it is set to
// use (CUPS_SERVER, client.conf, else the local scheduler).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/SystemPrinters.h"

namespace printing {

class CupsPrinters final : public PrinterConfiguration {
public:
    // Whether a scheduler answers a request within a short time.
    static bool schedulerAnswers();

    // The scheduler's queues and the instances saved in lpoptions, each as "name" or
    // "name/instance" and valued "make-and-model,device-uri" ("Unknown" and "none" for what
    // the scheduler does not tell); printers found on the network are not waited for.
    std::vector<Destination> destinations() override;
    // The default that every CUPS program sees: LPDEST, PRINTER, the user's lpoptions, the
    // server's lpoptions, then the scheduler's default.
    std::optional<std::string> defaultName() override;
    // Makes `name` the user's default as `lpoptions -d` does. Refused when the destination is
    // unknown, the scheduler does not answer, lpoptions cannot be written, or LPDEST or
    // PRINTER names another destination so that the change would not take effect.
    bool makeDefault(std::string_view name) override;
};

}  // namespace printing
