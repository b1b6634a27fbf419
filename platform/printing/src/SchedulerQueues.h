#pragma once

#include <optional>
#include <string>

#include "DestinationList.h"
#include "SchedulerConnection.h"

namespace printing {

// The scheduler's queues, printers and classes, each with the options "printer-make-and-model"
// and "device-uri" as far as the scheduler tells them.
struct Queues {
    DestinationList list;
    std::optional<std::string> schedulerDefault;
};

// What CUPS-Get-Printers answers, asking only for what the list shows; std::nullopt when the
// scheduler did not answer or refused, but not when it has no queues.
std::optional<Queues> askQueues(SchedulerConnection& connection);

}  // namespace printing
