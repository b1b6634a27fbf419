#pragma once

// The simulator driven a line at a time, so that a test can act between two steps of the
// script: its script on a pipe, its transcript read from another as it comes, its standard
// error in a file. Killed when the object goes, if it still runs.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class InteractiveSim {
public:
    // `environment` sets (a value) or removes (std::nullopt) variables of this process's.
    // Throws std::runtime_error when the simulator cannot be started.
    InteractiveSim(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::optional<std::string>>& environment,
                   const std::string& errorFile);
    InteractiveSim(const InteractiveSim&) = delete;
    InteractiveSim& operator=(const InteractiveSim&) = delete;
    ~InteractiveSim();

    // Fails the test when the simulator no longer reads its script.
    void send(const std::string& line);

    // The next line of the transcript that starts with `start`, or what came instead when it
    // did not come within `deadline`.
    std::string lineStartingWith(const std::string& start, std::chrono::milliseconds deadline);

    // Waits for the simulator's end.
    int exitStatus();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    int script_ = -1;
    int transcript_ = -1;
    std::string pending_;  // read from the transcript, not yet looked at
};
