#pragma once

// The printer configuration kept by CUPS, reached through libcups at the server it is set to
// use (CUPS_SERVER, client.conf, else the local scheduler). All the CUPS work of one event
// ends within 1.7 s, whatever the server does, on a connection kept from one event to the
// next; once the server has gone silent, later events give up within a tenth of a second
// until it answers again.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printing/PrinterConfiguration.h"

namespace printing {

class SchedulerConnection;
struct Queues;

class CupsPrinters final : public PrinterConfiguration {
public:
    CupsPrinters();
    CupsPrinters(const CupsPrinters&) = delete;
    CupsPrinters& operator=(const CupsPrinters&) = delete;
    ~CupsPrinters() override;

    // Until the first, the first call starts one.
    void startEvent() override;
    // From one request to the scheduler: its first 1000 queues (a line on standard error says
    // how many more it named) and the instances saved in lpoptions, each as "name" or
    // "name/instance" and valued "make-and-model,device-uri" ("Unknown" and "none" for what
    // the scheduler does not tell), in CUPS's order; printers found on the network are not
    // looked for. The default is the one every CUPS program sees: LPDEST, PRINTER, the user's
    // lpoptions, the server's lpoptions, then the scheduler's default.
    PrinterList list() override;
    // Makes `name` the user's default as `lpoptions -d` does, with the queues that the event's
    // listing found (else asked now), by changing only the "Default" line of the user's
    // lpoptions. Refused when lpoptions cannot hold the name, the destination is unknown, the
    // scheduler does not answer, lpoptions cannot be written, LPDEST or PRINTER names another
    // destination, or CUPS programs would still see another default; a refused change leaves
    // lpoptions as it was.
    DefaultChange makeDefault(std::string_view name) override;

private:
    std::optional<Queues> askQueues(std::string& failure);
    SchedulerConnection* connection(std::string& failure, bool& kept);

    std::optional<std::chrono::steady_clock::time_point> deadline_;
    // Kept from one event to the next: also when its request went unanswered, since until
    // something comes on it the scheduler is taken to be silent still.
    std::unique_ptr<SchedulerConnection> connection_;
    std::unique_ptr<Queues> listed_;  // what this event's listing found
    int leftOutTold_ = 0;
};

}  // namespace printing
