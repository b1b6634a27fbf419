/*
 * Runs a program with pipes or other descriptors as its standard streams and returns what it wrote
 * and how it ended. Run spawns the child, serves its pipes from a single poll loop until they are
 * closed or time is up, and then collects the status. Were the input written in full before any
 * output was read, a child blocked on a full output pipe would stop reading, and both sides would
 * wait for each other. A descriptor of -1 marks an end that is closed or was never opened.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "testsupport/SpawnArguments.h"

namespace hpglfix::test {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe MakePipe() {
    int ends[2];
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold the
    // writing end of its own input and never see it finish. The copies that dup2 makes for streams
    // 0 to 2 do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return {};
    }
    return {ends[0], ends[1]};
}

// Setting the caller's variable to -1 makes a second close harmless, and poll skips negative
// descriptors.
void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is there; closes `fd` at its end.
void Drain(int& fd, std::string& into) {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An empty pipe or an interrupting signal leaves the descriptor open for the next round; any
    // other error counts as the end.
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseIfOpen(fd);
    }
}

}  // namespace

Outcome Run(const std::string& program, const Invocation& invocation, std::chrono::seconds limit) {
    // The child may stop reading early; that must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    Outcome outcome;
    Pipe in = invocation.inputFd < 0 ? MakePipe() : Pipe{};
    Pipe out = invocation.output == Output::DiskFull ? Pipe{} : MakePipe();
    Pipe err = MakePipe();
    int diskFull =
        invocation.output == Output::DiskFull ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    if (invocation.output == Output::DiskFull && diskFull < 0) {
        ADD_FAILURE() << "/dev/full: " << std::strerror(errno);
        return outcome;
    }
    // With its only reader gone, the pipe makes the child's writes raise SIGPIPE or fail with
    // EPIPE.
    if (invocation.output == Output::ClosedPipe) {
        CloseIfOpen(out.read);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions,
                                     invocation.inputFd < 0 ? in.read : invocation.inputFd, 0);
    posix_spawn_file_actions_adddup2(&actions, diskFull >= 0 ? diskFull : out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    std::vector<std::string> args = invocation.args;
    args.insert(args.begin(), program);
    const std::vector<char*> argv = testsupport::PointersTo(args);
    // The child starts with SIGPIPE at its default, as a shell would start it, even though
    // this process ignores it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copies of the child's ends, or its reads of out and err would
    // never reach an end.
    CloseIfOpen(in.read);
    CloseIfOpen(out.write);
    CloseIfOpen(err.write);
    CloseIfOpen(diskFull);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        CloseIfOpen(in.write);
        CloseIfOpen(out.read);
        CloseIfOpen(err.read);
        return outcome;
    }

    // A pipe that poll calls writable may have room for only part of the input, and a blocking
    // write of the rest would hold up the reading.
    for (int fd : {in.write, out.read, err.read}) {
        if (fd >= 0) {
            SetNonBlocking(fd);
        }
    }
    std::size_t fed = 0;
    if (in.write >= 0 && invocation.input.empty()) {
        CloseIfOpen(in.write);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    while (in.write >= 0 || out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative timeout would let poll wait without limit, so the time left is tested first.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            break;
        }
        // Besides POLLOUT this may be POLLERR, when the child has closed its input; the write then
        // fails with EPIPE and the pipe is closed.
        if (fds[0].revents != 0) {
            const ssize_t put =
                ::write(in.write, invocation.input.data() + fed, invocation.input.size() - fed);
            if (put > 0) {
                // If 65536 of 200000 bytes were taken, the next write starts there and offers the
                // remaining 134464.
                fed += static_cast<std::size_t>(put);
            }
            if (fed == invocation.input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                CloseIfOpen(in.write);
            }
        }
        if (fds[1].revents != 0) {
            Drain(out.read, outcome.out);
        }
        if (fds[2].revents != 0) {
            Drain(err.read, outcome.err);
        }
    }
    CloseIfOpen(in.write);
    CloseIfOpen(out.read);
    CloseIfOpen(err.read);

    if (timedOut) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << program << " did not finish within " << limit.count() << " s";
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child may end by itself just before the kill, so `timedOut` is asked as well as the
    // status.
    outcome.exited = !timedOut && WIFEXITED(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    return outcome;
}

}  // namespace hpglfix::test
