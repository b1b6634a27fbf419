#pragma once

// A program started in the background for a test, with its own environment, its standard
// output and error in files; stopped at the latest when the object goes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct Launch {
    std::string program;
    // Set (a value) or removed (std::nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::string outputFile;  // standard output, and standard error unless errorFile is set
    std::vector<std::string> arguments{};
    std::string errorFile{};
};

class RunningProgram {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit RunningProgram(const Launch&);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // The exit status (128 + the signal's number when a signal ended it), or std::nullopt
    // when it is still running after `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    void stop();

    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace testsupport
