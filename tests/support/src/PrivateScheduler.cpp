/*
 * Starts the scheduler through a bash process that stays its keeper: the shell reports the
 * scheduler's process id and socket on one line, and ends it when its standard input closes. The
 * constructor waits for that line; the destructor closes the input and waits for the shell. In
 * between, freeze() and thaw() send signals straight to the scheduler and poll until the effect
 * shows.
 */
#include "testsupport/PrivateScheduler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testsupport/SpawnArguments.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
// Limits the polling, not a check already under way: answers() may take 5 s itself, so thaw() can
// last almost 15 s.
constexpr auto kStateChangeWithin = std::chrono::seconds(10);

// Starts `arguments` with its standard input and output on pipes of this process; both ends
// stay out of every other child.
pid_t spawnWithPipes(std::vector<std::string> arguments, int& input, int& output) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw std::runtime_error("cannot make a pipe");
    }
    // The copies that dup2 makes lack O_CLOEXEC, so the child keeps its standard input and output
    // while the pipes' original ends close at exec.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<char*> argv = PointersTo(arguments);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (failed != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }
    input = toChild[1];
    output = fromChild[0];
    return child;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// Stops at the newline rather than at the end of the output, which may not come while the shell is
// running. An end without a newline gives what was read so far.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got == 1 && c != '\n') {
            line += c;
        } else if (got == 1 || got == 0 || errno != EINTR) {
            return line;
        }
    }
}

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The line reads like "41 (a) b) T 1". The name may hold parentheses itself, so the last one
// counts: here it is at 8, and the state at 10. A process that is gone gives an empty text and
// false.
bool stopped(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The state follows the command's name, which stands in parentheses.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

// Asks with a real lpstat request. "scheduler is not running" does not contain the text sought, so
// it counts as no.
bool answers(const std::string& socket) {
    int input = -1;
    int output = -1;
    const pid_t child =
        spawnWithPipes({"timeout", "5", "lpstat", "-h", socket, "-r"}, input, output);
    ::close(input);
    const std::string said = readAll(output);
    ::close(output);
    waitFor(child);
    return said.find("scheduler is running") != std::string::npos;
}

template <class Condition>
void waitUntil(Condition condition, const std::string& what) {
    const auto end = Clock::now() + kStateChangeWithin;
    while (!condition()) {
        if (Clock::now() >= end) {
            throw std::runtime_error("the private scheduler " + what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

PrivateScheduler::PrivateScheduler(const std::vector<std::string>& printers) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-cupsd-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder from " + pattern);
    }
    folder_ = pattern;
    // With bash -c the first argument after the command becomes $0, here the script to source; the
    // folder and the printers become "$@" for cups_serve.
    std::vector<std::string> arguments{"bash", "-c", "source \"$0\" && cups_serve \"$@\"",
                                       VANTREL_CUPS_SCRIPT, folder_.string()};
    arguments.insert(arguments.end(), printers.begin(), printers.end());
    int output = -1;
    shell_ = spawnWithPipes(arguments, input_, output);
    std::istringstream ready(readLine(output));
    ::close(output);
    // A shell that fails ends its output early, so the line lacks one of the two values. The
    // destructor does not run after a throw here, hence the clean-up by hand.
    if (!(ready >> scheduler_ >> socket_)) {
        ::close(input_);
        waitFor(shell_);
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("the private scheduler did not start (see the errors above)");
    }
}

// The order matters: a stopped process cannot shut down, so SIGCONT goes first, and the shell is
// waited for only after its input is closed, since that is its sign to end. The folder goes last,
// when nobody uses it any more.
PrivateScheduler::~PrivateScheduler() {
    ::kill(scheduler_, SIGCONT);
    ::close(input_);
    waitFor(shell_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// kill() returns before the stop has taken effect, so the state is polled.
void PrivateScheduler::freeze() {
    ::kill(scheduler_, SIGSTOP);
    waitUntil([&] { return stopped(scheduler_); }, "did not stop");
}

// A process that runs again need not answer yet, so this waits for a reply and not for a change of
// state.
void PrivateScheduler::thaw() {
    ::kill(scheduler_, SIGCONT);
    waitUntil([&] { return answers(socket_); }, "does not answer after SIGCONT");
}

}  // namespace testsupport
