/*
 * Asks the lpstat command about the printers that a given home folder sees, and picks one that a
 * test can switch to. Each query starts a child process, collects its standard output through a
 * pipe and splits it into lines; the choice builds on two such queries, the names and the default.
 */
#include "testsupport/Lpstat.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// Errors go to /dev/null and the exit status is dropped, so a command that fails merely yields
// what it printed, often nothing.
std::string outputOf(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for " + arguments.front());
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed =
        ::posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }

    std::string output;
    char buffer[4096];
    // Ends at end of file, which comes only because the parent has closed its own copy of the
    // writing end; a read interrupted by a signal is tried again.
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

}  // namespace

std::vector<std::string> Lpstat(const std::string& home, const std::string& option) {
    // LPDEST and PRINTER would override the default set under the home folder, so they are
    // removed; timeout ends an lpstat that hangs after 20 s.
    std::istringstream text(outputOf({"env", "-u", "LPDEST", "-u", "PRINTER", "HOME=" + home,
                                      "timeout", "20", "lpstat", option}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string LpstatDefault(const std::string& home) {
    const std::string prefix = "system default destination: ";
    const std::vector<std::string> lines = Lpstat(home, "-d");
    return !lines.empty() && lines[0].starts_with(prefix) ? lines[0].substr(prefix.size()) : "";
}

std::optional<PrinterChoice> PrinterToChoose(const std::string& home) {
    PrinterChoice choice{Lpstat(home, "-e"), 0};
    const std::string current = LpstatDefault(home);
    // The bound is tested first, so no name is asked for past the end. With printers A, B and
    // default A, the pick moves from 0 to 1.
    while (choice.pick < choice.printers.size() &&
           (choice.name() == current || choice.name().find(',') != std::string::npos)) {
        ++choice.pick;
    }
    if (choice.printers.size() < 2 || choice.pick == choice.printers.size()) {
        return std::nullopt;
    }
    return choice;
}

}  // namespace testsupport
