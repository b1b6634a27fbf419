/*
 * Turns the command line into Options, or throws UsageError with the text for the user.
 * ParseOptions lets getopt_long go through the words, collects what remains as files, and then has
 * CheckCombinations refuse options that contradict each other. A request for help or the version
 * returns at once, without files or checks. The getopt globals are shared by the whole process, so
 * two threads must not parse at the same time.
 */
#include "Options.h"

#include <getopt.h>

#include <algorithm>

namespace hpglfix {
namespace {

// Starts above the range of a character, so that no code here collides with 'o', 'v', ':' or '?'.
enum LongOnly { kCheck = 256, kSuffix, kHelp, kVersion };

constexpr option kLongOptions[] = {
    {"check", no_argument, nullptr, kCheck},
    {"suffix", required_argument, nullptr, kSuffix},
    {"output", required_argument, nullptr, 'o'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

bool IsLong(const std::string& word) {
    return word.starts_with("--");
}

// The option that getopt_long stopped at: the word without its value for a long one, the
// letter for a short one, which may stand in a cluster such as -vx.
std::string Offending(const std::string& word) {
    // For "--check=x" this gives "--check"; for "-vx" with an unknown x, optopt holds 'x' and the
    // result is "-x".
    return IsLong(word) ? word.substr(0, word.find('='))
                        : "-" + std::string(1, static_cast<char>(optopt));
}

void CheckCombinations(const Options& options) {
    if (options.output && options.files.size() > 1) {
        throw UsageError("--output takes one FILE, not " + std::to_string(options.files.size()));
    }
    if (options.output && options.check) {
        throw UsageError("--output and --check do not go together");
    }
    if (options.output && options.suffix) {
        throw UsageError("--output and --suffix do not go together");
    }
    if (options.check && options.suffix) {
        throw UsageError("--check and --suffix do not go together");
    }
    // With an empty suffix the backup would have the name of the file itself.
    if (options.suffix && options.suffix->empty()) {
        throw UsageError("--suffix wants a suffix that is not empty");
    }
    if (options.output && options.output->empty()) {
        throw UsageError("--output wants a file name");
    }
    // Standard input can be read through only once.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        throw UsageError("extra operand '-'");
    }
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Keeps getopt_long from printing messages of its own; errors are told through UsageError.
    opterr = 0;
    optind = 1;
    for (;;) {
        // The default case tests optopt, so a value left from an earlier round must not remain.
        optopt = 0;
        // The leading ':' makes a missing argument come back as ':' instead of '?', which gives it
        // a message of its own.
        const int option = getopt_long(argc, argv, ":o:v", kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        const std::string word = argv[optind - 1];
        switch (option) {
            case kCheck:
                options.check = true;
                break;
            case kSuffix:
                options.suffix = optarg;
                break;
            case 'o':
                options.output = optarg;
                break;
            case 'v':
                options.verbose = true;
                break;
            case kHelp:
                options.help = true;
                return options;
            case kVersion:
                options.version = true;
                return options;
            case ':':
                throw UsageError("option " + Quoted(Offending(word)) + " requires an argument");
            default:
                // A known long option says which it is when it was given a value it does not
                // take; an ambiguous abbreviation names no one option.
                if (IsLong(word) && optopt != 0) {
                    throw UsageError("option " + Quoted(Offending(word)) +
                                     " does not take an argument");
                }
                throw UsageError("unrecognized option " + Quoted(Offending(word)));
        }
    }
    // By now getopt_long has moved the operands behind the options, so they run from optind to the
    // end.
    options.files.assign(argv + optind, argv + argc);
    CheckCombinations(options);
    return options;
}

}  // namespace hpglfix
