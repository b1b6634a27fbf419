#pragma once

#include <optional>
#include <string>

#include "DestinationList.h"
#include "SchedulerConnection.h"

namespace printing {

// A menu of more printers than this is of no use, and the list of them grows slower with each.
inline constexpr int kMostQueues = 1000;

// The scheduler's queues, printers and classes, each with the options "printer-make-and-model"
// and "device-uri" as far as the scheduler tells them: of the first kMostQueues that it names,
// those with a name.
struct Queues {
    DestinationList list;
    std::optional<std::string> schedulerDefault;
    int leftOut = 0;  // named beyond kMostQueues
};

// What CUPS-Get-Printers answers by `deadline`, asking only for what the list shows;
// std::nullopt when the scheduler did not answer or refused, but not when it has no queues.
std::optional<Queues> askQueues(SchedulerConnection& connection, Clock::time_point deadline);

}  // namespace printing
