/*
 * Turns the command line into a SimOptions in one pass from left to right. Options that take a
 * value consume the next argument as well, and a repeated option overwrites the earlier one. The
 * first argument that does not fit ends the pass with a UsageError, so the caller gets complete
 * options or none.
 */
#include "SimOptions.h"

#include <charconv>

namespace vantrel_sim {

const std::string_view kHelp =
    "Usage: vantrel-sim [OPTION]...\n"
    "Runs Vantrel on a headless desktop. The script (standard input unless --script\n"
    "is given) holds the user's actions and the answers to modal questions; every\n"
    "visible effect goes to standard output as a transcript, which ends with the line\n"
    "\"exit CODE\" when the program ends.\n"
    "\n"
    "  --exe PATH           the path the program takes as its executable; its settings\n"
    "                       file is PATH with the extension replaced by \".INI\"\n"
    "                       (default: this simulator's own path)\n"
    "  --windows-dir DIR    the Windows folder, which holds WIN.INI\n"
    "  --printers file|cups keep the printers in WIN.INI, or take them from CUPS\n"
    "                       (default: CUPS when a scheduler answers, else the file)\n"
    "  --no-thunks          the 32-bit side cannot be reached\n"
    "  --timers N           grant at most N timers at once; 0 refuses every timer\n"
    "  --script FILE        read the script from FILE\n"
    "  --help               show this help and exit\n"
    "\n"
    "Exit status: the program's exit code; 2 for a wrong option or an unreadable\n"
    "script file; 3 when a script line cannot be carried out (the message on\n"
    "standard error names the line); 4 when an error that no handler of the program\n"
    "saw stops it (the message on standard error says what failed).\n";

namespace {

std::size_t parseCount(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters and overflow are refused as well as text without digits: 12x stops at
    // the x, before the end of the text, and -1 fails because the type is unsigned.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError("--timers wants a whole number, not '" + std::string(text) + "'");
    }
    return value;
}

}  // namespace

SimOptions parseOptions(const std::vector<std::string_view>& arguments) {
    SimOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        // Moves the shared index on to the value, so that the loop's own step then passes it. Each
        // call consumes one argument, whatever it looks like: --script --help reads a script named
        // --help.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= arguments.size()) {
                throw UsageError("option " + std::string(option) + " wants a value");
            }
            return arguments[++i];
        };
        if (option == "--help") {
            // Parsing goes on, so a wrong option after --help is still an error.
            options.help = true;
        } else if (option == "--exe") {
            options.exe = std::string(value());
        } else if (option == "--windows-dir") {
            options.windowsDir = std::string(value());
        } else if (option == "--printers") {
            // Held in a variable because a second call would swallow the next argument.
            const std::string_view source = value();
            if (source == "file") {
                options.printers = Printers::File;
            } else if (source == "cups") {
                options.printers = Printers::Cups;
            } else {
                throw UsageError("--printers wants file or cups, not '" + std::string(source) +
                                 "'");
            }
        } else if (option == "--no-thunks") {
            options.thunks = win16::KernelThunks::Absent;
        } else if (option == "--timers") {
            // 0 is stored as a value and stays distinct from an absent limit.
            options.timers = parseCount(value());
        } else if (option == "--script") {
            options.script = std::string(value());
        } else {
            // Options match as whole arguments, so --timers=5 ends here too.
            throw UsageError("unknown option '" + std::string(option) + "'");
        }
    }
    return options;
}

}  // namespace vantrel_sim
