#pragma once

// The printer configuration kept by CUPS, reached through libcups at the server it is set to
// use (CUPS_SERVER, client.conf, else the local scheduler). No call waits long on a silent
// scheduler: a listing gives up after three quarters of a second, the change of the default
// that follows it after at most 1.75 s more; once one has gone silent, later calls refuse
// within a tenth of a second until it answers again.

#include <memory>
#include <string>
#include <string_view>

#include "printing/SystemPrinters.h"

namespace printing {

class SchedulerConnection;

class CupsPrinters final : public PrinterConfiguration {
public:
    CupsPrinters();
    CupsPrinters(const CupsPrinters&) = delete;
    CupsPrinters& operator=(const CupsPrinters&) = delete;
    ~CupsPrinters() override;

    // From one request to the scheduler: its queues and the instances saved in lpoptions,
    // each as "name" or "name/instance" and valued "make-and-model,device-uri" ("Unknown" and
    // "none" for what the scheduler does not tell), in CUPS's order; printers found on the
    // network are not looked for. The default is the one every CUPS program sees: LPDEST,
    // PRINTER, the user's lpoptions, the server's lpoptions, then the scheduler's default.
    PrinterList list() override;
    // Makes `name` the user's default as `lpoptions -d` does. Refused when the destination is
    // unknown, the scheduler does not answer, lpoptions cannot be written, or LPDEST or
    // PRINTER names another destination so that the change would not take effect.
    DefaultChange makeDefault(std::string_view name) override;

private:
    // A connection to ask on, or nullptr with `failure` saying why.
    std::unique_ptr<SchedulerConnection> connect(std::string& failure);
    void keepIfSilent(std::unique_ptr<SchedulerConnection> connection);

    // The connection whose request the scheduler left unanswered: until something comes on
    // it, the scheduler is taken to be silent still.
    std::unique_ptr<SchedulerConnection> unanswered_;
};

}  // namespace printing
