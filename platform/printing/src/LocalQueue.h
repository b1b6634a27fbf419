#pragma once

#include <string>

#include "SchedulerConnection.h"

namespace printing {

// The option in which a printer found on the network may carry its resolved address.
inline constexpr const char* kResolvedDeviceUri = "resolved-device-uri";

// The printer's own address in place of the announcement's service name, as libcups finds it
// by `deadline` (it may take seconds where avahi is slow) or until `*cancel` is set; empty when
// it found none.
std::string resolvedDeviceUri(const cups_dest_t& announced, Clock::time_point deadline,
                              int* cancel);

// Has the scheduler make its temporary queue for a printer that DNS-SD found, as
// cupsCopyDestInfo has it made: with the printer's own address, which the scheduler reaches
// without DNS-SD (the kResolvedDeviceUri option, else resolved now), by `deadline`. Empty when
// the queue was made; else why not.
std::string makeLocalQueue(SchedulerConnection& connection, const cups_dest_t& announced,
                           Clock::time_point deadline);

}  // namespace printing
