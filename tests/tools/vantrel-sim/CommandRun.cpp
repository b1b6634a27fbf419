/*
 * Collects a shell command's output through a pipe until it ends, then its exit status.
 */
#include "CommandRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>

Outcome RunToEnd(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    Outcome outcome;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        outcome.transcript.append(buffer, got);
    }
    // Released first, so that the deleter does not close the pipe a second time.
    const int status = ::pclose(pipe.release());
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
