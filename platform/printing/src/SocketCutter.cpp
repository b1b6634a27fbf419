/*
 * Runs one watcher thread that shuts a socket down if its time passes before disarm() is called.
 * The armed socket, its time and the outcome are shared under the mutex, and arm() and the
 * destructor wake the watcher to look at them again.
 */
#include "SocketCutter.h"

#include <sys/socket.h>

namespace printing {

SocketCutter::SocketCutter() : watcher_([this] { watch(); }) {}

SocketCutter::~SocketCutter() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_one();
    watcher_.join();
}

void SocketCutter::arm(int socket, Clock::time_point at) {
    {
        const std::lock_guard lock(mutex_);
        socket_ = socket;
        at_ = at;
        cut_ = false;
    }
    changed_.notify_one();
}

bool SocketCutter::disarm() {
    const std::lock_guard lock(mutex_);
    socket_ = -1;
    return cut_;
}

void SocketCutter::watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // Nothing is armed, so there is no time to wait for. A wake-up without cause only repeats
        // the loop.
        if (socket_ < 0) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, at_) == std::cv_status::timeout && socket_ >= 0 &&
                   Clock::now() >= at_) {
            // The descriptor stays open: its owner closes it after disarm().
            ::shutdown(socket_, SHUT_RDWR);
            cut_ = true;
            socket_ = -1;
        }
    }
}

}  // namespace printing
