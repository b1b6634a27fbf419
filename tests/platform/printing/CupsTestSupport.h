#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sets and unsets environment variables and puts every one back as it was when destroyed.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A new empty folder, removed with everything in it when destroyed.
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int status;
    std::string output;
};

// Runs a shell command in the C locale, killed after 20 seconds, and collects its output.
CommandResult runCommand(const std::string& command);
std::string shellQuoted(const std::string& text);

// The printers and the default destination as `lpstat -p -d` shows them.
std::vector<std::string> lpstatPrinters();
std::optional<std::string> lpstatDefault();

// libcups reads HOME, CUPS_SERVER and its folders once per thread, so every call that reaches
// it runs on a new thread, after the test has set the environment.
template <class Function>
auto onNewThread(Function function) {
    return std::async(std::launch::async, std::move(function)).get();
}
