// hpglfix: the HPGL rewriter as a stream filter, for pipes and print queues.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "StreamRewrite.h"

namespace {

constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

constexpr hpglfix::Stream kStandardInput{0, "standard input"};
constexpr hpglfix::Stream kStandardOutput{1, "standard output"};

constexpr std::string_view kHelp =
    "Usage: hpglfix [-]\n"
    "Copies HPGL from standard input to standard output so that no PD, PA or PR\n"
    "coordinate list reaches 1000 commas: every 1000th comma of such a list becomes\n"
    "\"PUPD\", which lifts the pen and puts it down again. Every other byte, Ctrl-Z\n"
    "included, is copied unchanged.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when all went well, 1 when reading or writing failed,\n"
    "2 for a wrong option or operand.\n";

constexpr std::string_view kVersion = "hpglfix 2.00\n";

void Complain(std::string_view message) {
    std::fprintf(stderr, "hpglfix: %.*s\n", static_cast<int>(message.size()), message.data());
}

int WrongUsage(const std::string& message) {
    Complain(message);
    std::fputs("Try 'hpglfix --help' for more information.\n", stderr);
    return kWrongUsage;
}

int Print(std::string_view text) {
    try {
        hpglfix::WriteAll(kStandardOutput, text);
    } catch (const hpglfix::StreamError& error) {
        Complain(error.what());
        return kFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away must show up as a failed write with a message, not as a
    // silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);

    bool optionsEnded = false;
    int operands = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            return Print(kHelp);
        } else if (!optionsEnded && arg == "--version") {
            return Print(kVersion);
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return WrongUsage("unrecognized option '" + arg + "'");
        } else if (++operands > 1) {
            return WrongUsage("extra operand '" + arg + "'");
        } else if (arg != "-") {
            return WrongUsage("cannot rewrite the named file '" + arg +
                              "'; give the HPGL on standard input");
        }
    }

    try {
        hpglfix::RewriteStream(kStandardInput, kStandardOutput);
    } catch (const hpglfix::StreamError& error) {
        Complain(error.what());
        return kFailed;
    }
    return 0;
}
