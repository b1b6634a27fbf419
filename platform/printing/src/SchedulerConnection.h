#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>

namespace printing {

struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// One conversation with the scheduler that CUPS is set to use (CUPS_SERVER, client.conf,
// else the local one), in which no wait lasts long: connecting is given up after half a
// second, and an answer after three quarters of a second (the libcups calls that take the
// connection wait a second more, for the scheduler to take the request). A password is
// never asked for.
class SchedulerConnection {
public:
    SchedulerConnection();
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;
    ~SchedulerConnection();

    bool connected() const { return http_ != nullptr; }
    // For the libcups calls that take a connection: they wait no longer than ask() does.
    http_t* http() const { return http_; }

    // The scheduler's answer to `request`, whatever its IPP status; nullptr when none came.
    // The request is freed.
    IppMessage ask(ipp_t* request);

    // Whether a request went out and its answer did not come in time.
    bool silent() const { return silent_; }
    // On a silent connection: whether something came within `msec` after all, the late answer
    // or the end of the connection, which shows that the scheduler runs again.
    bool heardWithin(int msec) const;

    // Why the connection, its last request or the last libcups call on it came to nothing,
    // or what the scheduler said against the request.
    std::string failure() const;

private:
    static int giveUp(http_t*, void* connection);
    bool send(ipp_t* request);
    IppMessage receive();

    http_t* http_ = nullptr;
    std::string server_;
    bool silent_ = false;
    std::string refusal_;  // what the scheduler said against the last request asked
};

}  // namespace printing
