#include "LaunchedProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

constexpr auto kPatienceToEnd = std::chrono::seconds(5);

long fieldKiB(const std::string& status, const std::string& name) {
    const auto at = status.find("\n" + name + ":");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + name.size() + 2);
}

}  // namespace

LaunchedProgram::LaunchedProgram(const std::string& executable, const std::string& folder,
                                 const std::map<std::string, std::string>& files,
                                 const std::map<std::string, std::string>& environment) {
    const std::filesystem::path bin = std::filesystem::path(folder) / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path copy = bin / std::filesystem::path(executable).filename();
    std::filesystem::copy_file(executable, copy, std::filesystem::copy_options::overwrite_existing);
    for (const auto& [name, content] : files) {
        std::ofstream(bin / name, std::ios::binary) << content;
    }
    const std::string output = (std::filesystem::path(folder) / "output.txt").string();
    const std::string program = copy.string();

    startedAt_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), arguments);
        ::_exit(127);
    }
}

LaunchedProgram::~LaunchedProgram() {
    if (!running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + kPatienceToEnd;
    while (running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool LaunchedProgram::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

ResidentMemory LaunchedProgram::resident() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
    std::stringstream text;
    text << file.rdbuf();
    const std::string status = "\n" + text.str();
    return {fieldKiB(status, "VmRSS"), fieldKiB(status, "RssAnon"), fieldKiB(status, "RssFile")};
}

}  // namespace bench
