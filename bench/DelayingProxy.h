#pragma once

// A proxy between CUPS clients and a scheduler's socket that holds every piece of data half a
// round trip in each direction, and a connection's first request a round trip more for its
// handshake, as a print server across a WAN would; it counts the connections and the HTTP
// requests that pass.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DelayingProxy {
public:
    DelayingProxy(std::string scheduler, std::string socket, std::chrono::milliseconds roundTrip);
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;
    ~DelayingProxy();

    // What CUPS_SERVER names to reach the scheduler through it.
    const std::string& socket() const { return socket_; }
    int connections() const { return connections_; }
    int requests() const { return requests_; }

private:
    void acceptConnections();
    void pump(int from, int to, bool countRequests);

    std::string scheduler_;
    std::string socket_;
    std::chrono::milliseconds halfTrip_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};
