#pragma once

// The default destination that CUPS programs see, and its change in lpoptions.

#include <optional>
#include <string>
#include <string_view>

#include "SchedulerQueues.h"
#include "printing/PrinterConfiguration.h"

namespace printing {

// The default that libcups takes from the environment before any lpoptions file.
struct EnvironmentDefault {
    const char* variable;
    std::string name;
};

std::optional<EnvironmentDefault> environmentDefault();

// The destination that CUPS programs print to when told no other, as lpstat -d names it: the
// queue as the scheduler spells it, with the instance as it was given. Only a destination of
// `queues` counts: a queue of the scheduler, or a printer found on the network among them.
std::optional<std::string> effectiveDefault(const std::optional<std::string>& savedDefault,
                                            const Queues& queues);

// Makes `spelt`, the destination `name` as lpoptions spells it, the default of the lpoptions
// `file`; refused, with `file` put back as it was, when CUPS programs would still see another
// default, as when `file` is not the one that decides.
DefaultChange saveDefault(const std::string& file, const std::string& spelt, std::string_view name,
                          const Queues& queues);

}  // namespace printing
