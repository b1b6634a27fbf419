#pragma once

// Running the X tools of a test (xdotool, import, Xvfb), never for longer than a deadline.

#include <chrono>
#include <string>
#include <vector>

namespace desktop::qt::testing {

struct CommandResult {
    bool finished = false;  // false: killed at the deadline, or it could not be started
    int exitStatus = -1;
    std::string output;  // standard output
};

CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds deadline = std::chrono::seconds(5));

// Runs it and fails the current test, naming the command, unless it exits with 0.
std::string runOrFail(const std::vector<std::string>& arguments);

}  // namespace desktop::qt::testing
