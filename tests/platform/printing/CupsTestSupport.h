#pragma once

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
