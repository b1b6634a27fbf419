#pragma once

// Whether a CUPS scheduler answers, asked without libcups. The program chooses at start where
// its printers come from, and libcups, with the TLS and Kerberos libraries it brings, waits
// until the printers are first asked for.

#include <string>

namespace printing {

// Where libcups sends its requests: CUPS_SERVER, else the last ServerName of the user's
// ~/.cups/client.conf, else of $CUPS_SERVERROOT/client.conf (/etc/cups/client.conf), else
// the local scheduler's socket when there is one, else localhost.
struct SchedulerAddress {
    std::string server;  // a host name or address, or the path of a socket
    int port = 0;        // the one the name gives, else IPP_PORT, else 631
};

SchedulerAddress configuredScheduler();

// Whether the scheduler answers a request at all, refusals included. Connecting is given up
// after half a second and the answer after three quarters of a second, as for every request
// of the printing layer.
bool schedulerAnswers(const SchedulerAddress& scheduler);

}  // namespace printing
