/*
 * Relays bytes between clients of one Unix socket and a scheduler listening on another, holding
 * each piece back to imitate distance. An acceptor thread gives every client a connection of its
 * own to the scheduler and two pumps, one for each direction. A pump reads and queues each piece
 * with the time it is due, and its sender thread writes the pieces out in order. The destructor
 * raises the stop flag, joins the threads and only then closes the sockets they share.
 */
#include "DelayingProxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string_view>

#include "testsupport/AcceptLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMsec = 20;

// The path and its terminating zero must fit sun_path, so on Linux, with 108 bytes there, 107
// characters pass and 108 throw.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error(path + " is too long for a socket");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false return instead of a SIGPIPE.
bool sendAll(int to, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool startsRequest(std::string_view bytes) {
    for (std::string_view method : {"POST ", "GET ", "PUT ", "HEAD ", "OPTIONS "}) {
        if (bytes.starts_with(method)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DelayingProxy::DelayingProxy(std::string scheduler, std::string socket,
                             std::chrono::milliseconds roundTrip)
    : scheduler_(std::move(scheduler)), socket_(std::move(socket)), halfTrip_(roundTrip / 2) {
    const sockaddr_un address = addressOf(socket_);
    // A socket file left at this path would make bind fail, so it is removed first.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(socket_.c_str());
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        throw std::runtime_error("the proxy cannot listen on " + socket_);
    }
    acceptor_ = std::thread([this] { acceptConnections(); });
}

DelayingProxy::~DelayingProxy() {
    stopping_ = true;
    // The acceptor is joined first because it adds to pumps_ and sockets_; after that both can be
    // walked without the lock.
    acceptor_.join();
    for (std::thread& pump : pumps_) {
        pump.join();
    }
    for (int socket : sockets_) {
        ::close(socket);
    }
    ::close(listener_);
    ::unlink(socket_.c_str());
}

void DelayingProxy::acceptConnections() {
    const sockaddr_un target = addressOf(scheduler_);
    testsupport::AcceptUntilStopped(listener_, stopping_, [&](int client) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A client that cannot be connected to the scheduler is dropped and not counted.
        if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        ++connections_;
        const std::lock_guard lock(mutex_);
        sockets_.push_back(client);
        sockets_.push_back(server);
        pumps_.emplace_back([this, client, server] { pump(client, server, true); });
        pumps_.emplace_back([this, client, server] { pump(server, client, false); });
    });
}

// Each piece goes on half a round trip after it came, by a thread of its own so that what
// comes meanwhile is not held longer; the first piece of a connection a whole round trip more,
// for the handshake that a connection across a WAN costs. The end of one side is passed on.
void DelayingProxy::pump(int from, int to, bool countRequests) {
    struct Piece {
        Clock::time_point due;
        std::string bytes;
    };
    std::mutex mutex;
    std::condition_variable came;
    std::deque<Piece> pieces;
    bool ended = false;
    std::thread sender([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // Pieces still queued when the reading ends are sent too: the queue is empty after
            // this wait only if ended is set.
            came.wait(lock, [&] { return ended || !pieces.empty(); });
            if (pieces.empty()) {
                break;
            }
            Piece piece = std::move(pieces.front());
            pieces.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(piece.due);
            const bool sent = sendAll(to, piece.bytes);
            lock.lock();
            if (!sent) {
                break;
            }
        }
        ::shutdown(to, SHUT_WR);
    });
    // For a round trip of 100 ms, a client's first piece is due 150 ms after it came, its later
    // ones and the replies after 50 ms. A second piece coming 10 ms after the first still waits
    // behind it, since pieces leave in order.
    Clock::duration extra = countRequests ? 2 * halfTrip_ : Clock::duration::zero();
    char block[65536];
    while (!stopping_) {
        pollfd watched{from, POLLIN, 0};
        if (::poll(&watched, 1, kPollMsec) <= 0) {
            continue;
        }
        const ssize_t got = ::recv(from, block, sizeof block, 0);
        if (got <= 0) {
            break;
        }
        std::string bytes(block, static_cast<std::size_t>(got));
        if (countRequests && startsRequest(bytes)) {
            ++requests_;
        }
        const std::lock_guard lock(mutex);
        pieces.push_back({Clock::now() + halfTrip_ + extra, std::move(bytes)});
        extra = Clock::duration::zero();
        came.notify_one();
    }
    {
        const std::lock_guard lock(mutex);
        // Set under the lock so that the sender cannot miss it between its check and its wait.
        ended = true;
    }
    came.notify_one();
    sender.join();
}
