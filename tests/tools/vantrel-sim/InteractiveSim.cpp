/*
 * Starts the simulator with pipes on its standard input and output, so that a test can send script
 * lines and wait for the answers while it runs. Output is gathered in pending_ and handed out line
 * by line. The exit status is collected once and kept, and the destructor kills a simulator whose
 * status nobody asked for.
 */
#include "InteractiveSim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "testsupport/SpawnArguments.h"

InteractiveSim::InteractiveSim(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::optional<std::string>>& environment,
                               const std::string& errorFile) {
    // A simulator that has ended fails the test instead of ending it.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> variables = testsupport::EnvironmentWith(environment);
    int script[2];
    int transcript[2];
    // Close-on-exec keeps the parent's ends out of the child. If the child held the writing end of
    // its own script, it would never see the script end. The copies made by dup2 onto 0 and 1 stay
    // open.
    if (::pipe2(script, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the simulator's pipes");
    }
    if (::pipe2(transcript, O_CLOEXEC) != 0) {
        ::close(script[0]);
        ::close(script[1]);
        throw std::runtime_error("cannot make the simulator's pipes");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, script[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, transcript[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointer arrays refer to the text in argv and variables, so both vectors must stay alive
    // and unchanged until the spawn returns.
    std::vector<std::string> argv = arguments;
    std::vector<char*> argp = testsupport::PointersTo(argv);
    std::vector<char*> envp = testsupport::PointersTo(variables);
    const int failed = ::posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(script[0]);
    ::close(transcript[1]);
    script_ = script[1];
    transcript_ = transcript[0];
    // The destructor does not run for a constructor that throws, so the two remaining ends are
    // closed here.
    if (failed != 0) {
        ::close(script_);
        ::close(transcript_);
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

InteractiveSim::~InteractiveSim() {
    ::close(script_);
    ::close(transcript_);
    // Once the status has been collected the process id may belong to another process, so the kill
    // is left out.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        exitStatus();
    }
}

void InteractiveSim::send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(::write(script_, text.data(), text.size()), static_cast<ssize_t>(text.size()))
        << "the simulator no longer reads its script";
}

// Lines that do not match are dropped for good, so a test must ask for lines in the order they
// come. On a timeout or the end of the output it returns a text saying what was missing, for the
// caller's comparison to show.
std::string InteractiveSim::lineStartingWith(const std::string& start,
                                             std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Takes whole lines only; a piece without its newline stays in pending_ until a later read
        // completes it.
        for (std::size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (line.starts_with(start)) {
                return line;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd readable{transcript_, POLLIN, 0};
        char buffer[4096];
        ssize_t got = 0;
        // The order matters: time left, then poll, then read, so that read is reached only when it
        // will not block. A read of 0 bytes means the simulator closed its output.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0 ||
            (got = ::read(transcript_, buffer, sizeof buffer)) <= 0) {
            return "no line starting with \"" + start + "\" came, only: " + pending_;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

int InteractiveSim::exitStatus() {
    // A child can be waited for only once, so later calls return the kept value. A wait
    // interrupted by a signal is repeated.
    if (!status_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return *status_;
}
