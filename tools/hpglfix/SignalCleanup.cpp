#include "SignalCleanup.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace hpglfix {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

char registeredPath[PATH_MAX];
std::atomic<bool> registered{false};

extern "C" void RemoveAndRaise(int signal) {
    if (registered.load()) {
        ::unlink(registeredPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void RemoveTemporaryOnSignals() {
    for (const int signal : kSignals) {
        struct sigaction action {};
        action.sa_handler = RemoveAndRaise;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) {
            sigaddset(&action.sa_mask, other);
        }
        ::sigaction(signal, &action, nullptr);
    }
}

// A path too long to keep is not registered; the system would not have made such a file. A
// temporary made while another is registered (a backup's copy) hands the registration back when
// it goes.
RegisteredTemporary::RegisteredTemporary(const std::string& path) {
    if (registered.load()) {
        previous_ = registeredPath;
    }
    Register(path);
}

RegisteredTemporary::~RegisteredTemporary() {
    Register(previous_);
}

void RegisteredTemporary::Register(const std::string& path) {
    registered.store(false);
    if (!path.empty() && path.size() < sizeof registeredPath) {
        std::memcpy(registeredPath, path.c_str(), path.size() + 1);
        registered.store(true);
    }
}

}  // namespace hpglfix
