#pragma once

#include <cups/cups.h>

#include <cstdint>
#include <memory>
#include <string>

#include "SchedulerTimes.h"
#include "SocketCutter.h"

namespace printing {

struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// A connection to the scheduler that CUPS is set to use (CUPS_SERVER, client.conf, else the
// local one), kept for further requests while the scheduler keeps it. Nothing on it outlasts
// the deadline it is given: connecting, sending and the whole answer. A password is never
// asked for.
class SchedulerConnection {
public:
    explicit SchedulerConnection(Clock::time_point deadline);
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;
    ~SchedulerConnection();

    bool connected() const { return http_ != nullptr; }
    // Whether another request may go out on it: every answer so far came whole, nothing came
    // unasked since, and the scheduler has not closed it; and CUPS is still set to use it.
    bool reusable() const;

    // At most this many groups of the tag are read of an answer; how many more it held.
    struct GroupLimit {
        std::uint8_t tag;
        int most;
        int leftOut = 0;
    };

    // The scheduler's answer to `request`, whatever its IPP status; nullptr when none came
    // whole by `deadline`. The request is freed.
    IppMessage ask(ipp_t* request, Clock::time_point deadline, GroupLimit* limit = nullptr);

    // Whether the last request came to nothing for no reason but the connection's end, as when
    // the scheduler closed it while it was kept.
    bool closedUnanswered() const { return broken_ && !silent_ && !cut_ && refusal_.empty(); }
    // Whether a request went out and nothing more of its answer came before the deadline.
    bool silent() const { return silent_ && !cut_; }
    // On a silent connection: whether something came within `msec` after all, the late answer
    // or the end of the connection, which shows that the scheduler runs again.
    bool heardWithin(int msec) const;

    // Why the connection or its last request came to nothing, or what the scheduler said
    // against the request; `budget` is the time the request was given.
    std::string failure(std::chrono::milliseconds budget = kEventBudget) const;

private:
    static int keepWaiting(http_t*, void* connection);
    bool send(ipp_t* request);
    IppMessage receive(GroupLimit* limit);

    http_t* http_ = nullptr;
    std::string server_;
    Clock::time_point deadline_;
    SocketCutter cutter_;
    bool silent_ = false;
    bool cut_ = false;     // the answer still came when the deadline had passed
    bool broken_ = false;  // a request came to nothing on it
    bool spent_ = false;   // the connection or its last request found no time left
    int error_ = 0;        // the system's error number of a failed connection
    std::string refusal_;  // what the scheduler said against the last request asked
};

}  // namespace printing
