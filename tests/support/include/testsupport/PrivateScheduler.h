#pragma once

// A CUPS scheduler of one's own (scripts/lib/cups.sh), for a test or benchmark that must not
// share the scheduler of the test run: one that freezes it, or that needs other printers. It
// ends with the object, also when it is frozen.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class PrivateScheduler {
public:
    // With the test printers of scripts/lib/cups.sh when `printers` is empty. Throws
    // std::runtime_error when the scheduler does not start.
    explicit PrivateScheduler(const std::vector<std::string>& printers = {});
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;
    ~PrivateScheduler();

    // What CUPS_SERVER names to reach it.
    const std::string& socket() const { return socket_; }

    // Stops the scheduler's process as SIGSTOP does, and returns once it no longer runs.
    void freeze();
    // Lets it run again and returns once it answers.
    void thaw();

private:
    std::filesystem::path folder_;
    pid_t shell_ = -1;
    int input_ = -1;  // the shell's standard input; closing it ends the scheduler
    pid_t scheduler_ = -1;
    std::string socket_;
};

}  // namespace testsupport
