/*
 * Starts a program with posix_spawn, its output going to files, and ends it again at the latest
 * when the object is destroyed. The constructor leaves the child's id in pid_; waitForExit polls
 * for its end, and running and stop build on it. The first waitpid that reports the end fills
 * status_, which answers all later calls, because a child can be reaped only once.
 */
#include "testsupport/RunningProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "testsupport/SpawnArguments.h"

namespace testsupport {
namespace {

// A death by signal becomes 128 plus the signal's number, as shells report it: SIGKILL, signal 9,
// gives 137.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

RunningProgram::RunningProgram(const Launch& launch) {
    const int output = ::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) {
        throw std::runtime_error("cannot write " + launch.outputFile);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // Without a file of its own, standard error shares the open file description of standard
    // output. Both then write at one common offset, so neither overwrites the other.
    if (launch.errorFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, launch.errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addclose(&actions, output);

    std::vector<std::string> arguments{launch.program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = EnvironmentWith(launch.environment);
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);
    // posix_spawn returns its error number instead of setting errno, so the message below is made
    // from `failed`.
    const int failed =
        posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(failed));
    }
}

RunningProgram::~RunningProgram() {
    stop();
}

bool RunningProgram::running() {
    return !waitForExit(std::chrono::milliseconds(0));
}

std::optional<int> RunningProgram::waitForExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The child is asked before the clock, so a timeout of zero still notices an end that has
    // already happened.
    while (!status_) {
        int waitStatus = 0;
        if (::waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
            status_ = statusOf(waitStatus);
        } else if (std::chrono::steady_clock::now() >= end) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return status_;
}

// SIGKILL only for a program that SIGTERM does not end.
void RunningProgram::stop() {
    // Once the child is reaped its id may belong to another process, so no signal may go out after
    // status_ is set.
    if (pid_ < 0 || status_) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!waitForExit(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        // SIGKILL can be neither caught nor ignored, so this wait needs no time limit.
        int waitStatus = 0;
        ::waitpid(pid_, &waitStatus, 0);
        status_ = statusOf(waitStatus);
    }
}

}  // namespace testsupport
