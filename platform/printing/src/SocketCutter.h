#pragma once

// Cuts a socket off when a time passes while it is armed, so that whatever libcups waits for
// on it (an answer dripped a byte at a time, one without end) ends at once. libcups bounds
// each wait, not the sum of them.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "SchedulerTimes.h"

namespace printing {

class SocketCutter {
public:
    SocketCutter();
    SocketCutter(const SocketCutter&) = delete;
    SocketCutter& operator=(const SocketCutter&) = delete;
    ~SocketCutter();

    void arm(int socket, Clock::time_point at);
    // Returns once the socket can no longer be cut: whether it was.
    bool disarm();

private:
    void watch();

    std::mutex mutex_;
    std::condition_variable changed_;
    int socket_ = -1;
    Clock::time_point at_;
    bool cut_ = false;
    bool ending_ = false;
    std::thread watcher_;
};

}  // namespace printing
