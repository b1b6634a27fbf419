#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "win16/Modules.h"

namespace vantrel_sim {

enum class Printers { Automatic, File, Cups };

struct SimOptions {
    std::optional<std::string> exe;         // the path the program takes as its executable
    std::optional<std::string> windowsDir;  // the Windows folder, where WIN.INI lives
    Printers printers = Printers::Automatic;
    win16::KernelThunks thunks = win16::KernelThunks::Present;
    std::optional<std::size_t> timers;  // at most this many timers at once
    std::optional<std::string> script;  // standard input when absent
    bool help = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line without the program name; throws UsageError.
SimOptions parseOptions(const std::vector<std::string_view>& arguments);

extern const std::string_view kHelp;

}  // namespace vantrel_sim
