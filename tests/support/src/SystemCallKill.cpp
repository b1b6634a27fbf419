/*
 * Runs a piece of work in a forked child under ptrace and kills it at its first counted system
 * call, then a new child at its second, and so on until a run ends by itself. KillAtEachSystemCall
 * drives these runs, and runOnce follows one child from startTraced to its end. After each kill
 * the caller's afterKill can look at what the dead run left behind. The filter picks the call
 * where counting starts, and can read the stopped child's memory through SystemCall::text.
 */
#include "testsupport/SystemCallKill.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "testsupport/SpawnArguments.h"

namespace testsupport {
namespace {

// More calls than any work of a test makes: a run that gets there is stuck.
constexpr int kMostCalls = 20000;

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
    }
    return status;
}

// The child runs on to its next system call entry or exit, or to a signal. A nonzero `signal` is
// delivered to it as it resumes.
void resume(pid_t child, int signal) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) {
        throw std::runtime_error(std::string("ptrace: ") + std::strerror(errno));
    }
}

pid_t startTraced(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(126);
        }
        ::raise(SIGSTOP);
        // An exception must not leave this block, or the child would carry on with the parent's
        // code.
        try {
            work();
        } catch (...) {
            ::_exit(125);
        }
        ::_exit(0);
    }
    const int status = waitFor(child);
    // PTRACE_O_TRACESYSGOOD adds 0x80 to the signal of a system call stop, which tells it from a
    // real SIGTRAP. PTRACE_O_EXITKILL ends the child if the tracer goes first.
    if (!WIFSTOPPED(status) || ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                                        PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        waitFor(child);
        throw std::runtime_error("the child process cannot be traced");
    }
    resume(child, 0);
    return child;
}

// Runs the work until the `killAt`-th counted call; the exit status when it ended before.
std::optional<int> runOnce(const std::function<void()>& work, const SystemCallFilter& countFrom,
                           int killAt) {
    const pid_t child = startTraced(work);
    // An empty filter counts from the first call, and the short circuit below then keeps it from
    // being invoked.
    bool counting = !countFrom;
    int counted = 0;
    for (;;) {
        const int status = waitFor(child);
        if (WIFEXITED(status)) {
            return WEXITSTATUS(status);
        }
        if (WIFSIGNALED(status)) {
            return 128 + WTERMSIG(status);
        }
        const int signal = WSTOPSIG(status);
        if (signal != (SIGTRAP | 0x80)) {
            // The stop after an exec is the tracer's own; any other signal goes on to the child.
            resume(child, signal == SIGTRAP ? 0 : signal);
            continue;
        }
        __ptrace_syscall_info info{};
        // A system call stops the child at its entry and again at its exit. Only entries count, so
        // a kill comes before the call has done its work.
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0 &&
            info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            SystemCall call;
            call.process = child;
            call.number = static_cast<long>(info.entry.nr);
            for (std::size_t i = 0; i < call.arguments.size(); ++i) {
                call.arguments[i] = info.entry.args[i];
            }
            counting = counting || countFrom(call);
            // The call that the filter accepts is itself number 1: with killAt 3, the child dies
            // at the second call after it.
            if (counting && ++counted == killAt) {
                ::kill(child, SIGKILL);
                while (!WIFSIGNALED(waitFor(child))) {
                }
                return std::nullopt;
            }
        }
        resume(child, 0);
    }
}

}  // namespace

// PTRACE_PEEKDATA returns the word itself, so -1 may be data and only errno, cleared before each
// read, tells a failure. Text without a terminator ends at the first unreadable word or once it
// has reached 4096 bytes.
std::string SystemCall::text(std::size_t argument) const {
    std::string text;
    auto address = static_cast<std::uintptr_t>(arguments.at(argument));
    while (text.size() < 4096) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, process, address, nullptr);
        if (errno != 0) {
            break;
        }
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (char byte : bytes) {
            if (byte == '\0') {
                return text;
            }
            text += byte;
        }
        address += sizeof word;
    }
    return text;
}

int KillAtEachSystemCall(const std::function<void()>& work, const SystemCallFilter& countFrom,
                         const std::function<void(int)>& afterKill) {
    for (int call = 1; call <= kMostCalls; ++call) {
        // A status means that the work ended before its `call`-th counted call, so there is no
        // later call left to kill it at.
        if (const std::optional<int> status = runOnce(work, countFrom, call)) {
            return *status;
        }
        afterKill(call);
    }
    throw std::runtime_error("the work never ended by itself");
}

// Does not return: execv replaces the process, or _exit ends it with 127, the status a shell gives
// for a command it cannot find.
void ExecQuietly(const std::vector<std::string>& arguments) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    // The leak checker traces the process itself, which a traced process cannot allow.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::vector<char*> argv = PointersTo(arguments);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace testsupport
