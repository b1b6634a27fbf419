#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace hpglfix::test {

// Where the child's standard output goes.
enum class Output {
    Captured,    // a pipe that the test reads to its end
    ClosedPipe,  // a pipe whose reading end is closed before the child starts
    DiskFull,    // /dev/full
};

struct Invocation {
    std::vector<std::string> args{};
    std::string input{};  // fed through a pipe unless inputFd is set
    int inputFd = -1;
    Output output = Output::Captured;
};

struct Outcome {
    bool exited = false;  // false when it died by a signal or was killed for taking too long
    int status = -1;      // the exit status, or the signal number
    std::string out;
    std::string err;
};

// Runs `program` with real pipes, feeding its input and reading its output at the same time.
// A child still running after `limit` is killed and reported as a failure of the test.
Outcome Run(const std::string& program, const Invocation& invocation,
            std::chrono::seconds limit = std::chrono::seconds(30));

}  // namespace hpglfix::test
