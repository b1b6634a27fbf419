#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hpglfix {

// What the command line asks for.
struct Options {
    std::vector<std::string> files;  // none, or "-", for standard input
    bool check = false;
    std::optional<std::string> suffix;
    std::optional<std::string> output;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// A wrong option or operand, with what the user is to be told.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options may stand before, between and after the files, "--" ends them, and a long option
// may be shortened as long as it stays unambiguous.
Options ParseOptions(int argc, char** argv);

}  // namespace hpglfix
