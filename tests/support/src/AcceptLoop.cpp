/*
 * Hands each connection on a listening socket to a callback, on the calling thread, until a flag
 * is raised.
 */
#include "testsupport/AcceptLoop.h"

#include <poll.h>
#include <sys/socket.h>

namespace testsupport {

void AcceptUntilStopped(int listener, const std::atomic<bool>& stopping,
                        const std::function<void(int connection)>& take) {
    // Bounds how long a raised flag goes unnoticed while nobody connects.
    constexpr int kPollMsec = 20;
    while (!stopping) {
        pollfd watched{listener, POLLIN, 0};
        if (::poll(&watched, 1, kPollMsec) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            take(connection);
        }
    }
}

}  // namespace testsupport
