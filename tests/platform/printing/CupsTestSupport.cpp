/*
 * Runs the CUPS command-line tools through a shell and turns their text into values a test can
 * compare. The two lpstat readers go through runCommand, record a test failure when the tool exits
 * with an error, and then parse whatever output came back.
 */
#include "CupsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
        // quote added and the text reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    std::string bounded = "LC_ALL=C timeout 20 " + command + " 2>&1";
    FILE* pipe = popen(bounded.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    int status = pclose(pipe);
    // A shell ended by a signal has no exit code and yields -1; a command that timeout stops
    // yields 124.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::string> lpstatPrinters() {
    auto result = runCommand("lpstat -p");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> printers;
    std::istringstream lines(result.output);
    std::string line;
    const std::string prefix = "printer ";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            // For "printer Office is idle" the name starts at 8 and the next space is at 14, so 6
            // characters are taken.
            printers.push_back(
                line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
        }
    }
    return printers;
}

std::optional<std::string> lpstatDefault() {
    auto result = runCommand("lpstat -d");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string prefix = "system default destination: ";
    if (result.output.rfind(prefix, 0) != 0) {
        EXPECT_EQ(result.output, "no system default destination\n");
        return std::nullopt;
    }
    return result.output.substr(prefix.size(), result.output.find('\n') - prefix.size());
}
