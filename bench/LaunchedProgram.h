#pragma once

// A program that the desktop benchmark starts in a folder of its own: a copy of the
// executable in FOLDER/bin (a program that keeps its settings beside itself finds them
// there), its output in FOLDER/output.txt. It is ended when the object goes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "testsupport/RunningProgram.h"

namespace bench {

struct ResidentMemory {
    long totalKiB = 0;
    long anonymousKiB = 0;  // the heap and other private memory
    long fileKiB = 0;       // the pages of the executable, the libraries and mapped files
};

class LaunchedProgram {
public:
    // `files` are written into FOLDER/bin beside the copy, `environment` set on top of this
    // process's. Throws std::runtime_error when the program cannot be started.
    LaunchedProgram(const std::string& executable, const std::string& folder,
                    const std::map<std::string, std::string>& files,
                    const std::map<std::string, std::optional<std::string>>& environment);

    pid_t pid() const { return program_->pid(); }
    // Just before the process was made.
    std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }
    bool running() { return program_->running(); }
    ResidentMemory resident() const;

private:
    std::chrono::steady_clock::time_point startedAt_;
    std::unique_ptr<testsupport::RunningProgram> program_;
};

}  // namespace bench
