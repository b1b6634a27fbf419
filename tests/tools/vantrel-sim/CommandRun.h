#pragma once

#include <string>

// What a shell command wrote to its standard output, and how it ended: its exit status, or -1
// when a signal ended it.
struct Outcome {
    int status = -1;
    std::string transcript;
};

// Runs `command` through the shell to its end.
Outcome RunToEnd(const std::string& command);

// A word for that shell, as long as it holds no single quote.
inline std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}
