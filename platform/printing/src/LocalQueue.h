#pragma once

#include <string>

#include "SchedulerConnection.h"

namespace printing {

// Has the scheduler make its temporary queue for a printer that DNS-SD found, as
// cupsCopyDestInfo has it made: the announcement resolved to the printer's address first,
// by `deadline`, as the queue's making. Empty when the queue was made; else why not.
std::string makeLocalQueue(SchedulerConnection& connection, const cups_dest_t& announced,
                           Clock::time_point deadline);

}  // namespace printing
