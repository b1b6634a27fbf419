#pragma once

// The printer configuration kept by CUPS, reached through libcups at the server it is set to
// use (CUPS_SERVER, client.conf, else the local scheduler). All the CUPS work of one event
// ends within 1.7 s, whatever the server does, on a connection kept from one event to the
// next; once the server has gone silent, later events give up within a tenth of a second
// until it answers again. The printers that DNS-SD finds on the network are listed beside
// the queues, as CUPS programs list them.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printing/PrinterConfiguration.h"

namespace printing {

class NetworkPrinters;
class SchedulerConnection;
struct DestinationList;
struct Queues;

class CupsPrinters final : public PrinterConfiguration {
public:
    CupsPrinters();
    CupsPrinters(const CupsPrinters&) = delete;
    CupsPrinters& operator=(const CupsPrinters&) = delete;
    ~CupsPrinters() override;

    // Until the first, the first call starts one.
    void startEvent() override;
    // Asks the scheduler for its queues on a thread of its own, within an event's budget from
    // now, unless it is asking already or holds an answer of the last second. The next
    // listing takes an answer of the last second in place of asking; until the thread ends,
    // a listing or a change waits for it.
    void anticipateEvent() override;
    // From one request to the scheduler and the last look on the network: the scheduler's
    // first 1000 queues (a line on standard error says how many more it named), the printers
    // that DNS-SD finds (one item for a printer that is both) and the instances saved in
    // lpoptions, each as "name" or "name/instance" and valued "make-and-model,device-uri"
    // (from the announcement of a printer found on the network; "Unknown" and "none" for what
    // is not told), in CUPS's order. The default is the one every CUPS program sees: LPDEST,
    // PRINTER, the user's lpoptions, the server's lpoptions, then the scheduler's default.
    PrinterList list() override;
    // Makes `name` the user's default as `lpoptions -d` does, with the queues that the event's
    // listing found (else asked now), by changing only the "Default" line of the user's
    // lpoptions; for a printer found on the network, once the scheduler has made its
    // temporary queue. Refused when the queue cannot be made, when lpoptions cannot hold the name,
    // the destination is unknown, the scheduler does not answer, lpoptions cannot be written,
    // LPDEST or PRINTER names another destination, or CUPS programs would still see another
    // default; a refused change leaves lpoptions as it was.
    DefaultChange makeDefault(std::string_view name) override;

private:
    using Clock = std::chrono::steady_clock;

    // What an anticipation found: null queues when the scheduler did not answer.
    struct Anticipated {
        std::unique_ptr<Queues> queues;
        Clock::time_point answeredAt;
    };

    std::optional<Queues> askQueues(std::string& failure);
    std::optional<Queues> askQueues(std::string& failure, Clock::time_point deadline);
    void endAnticipation();
    bool holdsFreshAnticipation() const;
    std::optional<Queues> takeAnticipated();
    DestinationList announced();
    SchedulerConnection* connection(std::string& failure, bool& kept, Clock::time_point deadline);

    std::optional<Clock::time_point> deadline_;
    // Kept from one event to the next: also when its request went unanswered, since until
    // something comes on it the scheduler is taken to be silent still.
    std::unique_ptr<SchedulerConnection> connection_;
    std::unique_ptr<Queues> listed_;              // what this event's listing found
    std::unique_ptr<DestinationList> announced_;  // and what it found on the network
    int leftOutTold_ = 0;
    // Looks on the network while the program waits; while the user's default is a printer
    // found there, it also has its queue made again whenever the scheduler took it away.
    std::unique_ptr<NetworkPrinters> network_;
    // While it runs, nothing else uses connection_.
    std::future<Anticipated> anticipating_;
    std::optional<Anticipated> anticipated_;  // until a listing takes it
};

}  // namespace printing
