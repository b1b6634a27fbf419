#pragma once

// The printer configuration kept by CUPS, reached through libcups at the server it is set to
// use (CUPS_SERVER, client.conf, else the local scheduler). No call waits long on a silent
// scheduler: a listing gives up after three quarters of a second, the change of the default
// that follows it after at most 1.75 s more; once one has gone silent, later calls refuse
// within a tenth of a second until it answers again. The printers that DNS-SD finds on the
// network are listed beside the queues, as CUPS programs list them.

#include <memory>
#include <string>
#include <string_view>

#include "printing/SystemPrinters.h"

namespace printing {

class NetworkPrinters;
class SchedulerConnection;

class CupsPrinters final : public PrinterConfiguration {
public:
    CupsPrinters();
    CupsPrinters(const CupsPrinters&) = delete;
    CupsPrinters& operator=(const CupsPrinters&) = delete;
    ~CupsPrinters() override;

    // From one request to the scheduler and the last look on the network: the scheduler's
    // queues, the printers that DNS-SD finds (one item when both), and the instances saved in
    // lpoptions, each as "name" or "name/instance" and valued "make-and-model,device-uri"
    // (from the announcement of a printer found on the network; "Unknown" and "none" for what
    // is not told), in CUPS's order. The default is the one every CUPS program sees: LPDEST,
    // PRINTER, the user's lpoptions, the server's lpoptions, then the scheduler's default.
    PrinterList list() override;
    // Makes `name` the user's default as `lpoptions -d` does, a printer found on the network
    // once the scheduler has made its temporary queue. Refused when the destination is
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
    // Looks on the network while the program waits; while the user's default is a printer
    // found there, it also has its queue made again whenever the scheduler took it away.
    std::unique_ptr<NetworkPrinters> network_;
};

}  // namespace printing
