/*
 * Starts a program, gathers its standard output through a pipe and kills it if it has not exited
 * by a deadline. runCommand() spawns, reads until the output ends or the time is up, then polls
 * for the exit. Both loops share one end time, so a slow reader phase leaves less time for the
 * exit. runOrFail() puts test expectations on top and hands back the output.
 */
#include "Commands.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace desktop::qt::testing {

CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds deadline) {
    CommandResult result;
    int out[2];
    if (pipe(out) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // The pointers lead into the strings of the caller, which live through the spawn. There must
    // be at least one argument, as the first is the program to look up in PATH.
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its own write end, or read() would never report the end of the
    // output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        // A signal only interrupts the wait: the loop goes round and works out the time left anew.
        // A result of 0 below is the timeout.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            open = false;
        } else {
            result.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(out[0]);
    int status = 0;
    while (true) {
        // A process can close its output before it exits, so the exit is polled for every 5 ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.finished = true;
            // A death by signal counts as finished and gives 128 plus its number, as shells report
            // it: signal 9 gives 137.
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie stays behind. finished remains false and
            // exitStatus -1.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    return result;
}

std::string runOrFail(const std::vector<std::string>& arguments) {
    const CommandResult result = runCommand(arguments);
    std::string line;
    for (const std::string& argument : arguments) {
        line += argument + ' ';
    }
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The output
    // is returned even after a failure.
    EXPECT_TRUE(result.finished) << line << "did not finish in time";
    EXPECT_EQ(result.exitStatus, 0) << line << "failed";
    return result.output;
}

}  // namespace desktop::qt::testing
