// hpglfix: the HPGL rewriter on the command line, as a stream filter and on files in place.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "FileJobs.h"
#include "Options.h"
#include "SignalCleanup.h"
#include "files/WriteAll.h"

namespace {

// Turns the command line into one pass over the named files and folds their results into a single
// exit status. Signal handling is set up first, then the options are parsed, and a request for
// help or the version is answered before any file is opened. Otherwise the operands go in order
// through one shared job object, and a failed outcome does not stop the loop.
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

constexpr std::string_view kHelp =
    "Usage: hpglfix [OPTION]... [FILE]...\n"
    "Rewrites HPGL so that no PD, PA or PR coordinate list reaches 1000 commas: every\n"
    "1000th comma of such a list becomes \"PUPD\", which lifts the pen and puts it down\n"
    "again. Every other byte, Ctrl-Z included, is kept as it is.\n"
    "\n"
    "Each FILE is rewritten in place: the result is written to a new file beside it,\n"
    "flushed to the disk and renamed over FILE, which keeps its mode, owner and group\n"
    "(as far as this user may set them), so that FILE holds the old or the whole new\n"
    "content at every moment; a failed or interrupted run takes the new file away.\n"
    "A FILE that needs no change is not touched at all. A symbolic link is followed\n"
    "and the file it points to is rewritten; a further hard link keeps the old\n"
    "content. A FILE that this user may not write is not rewritten. With no FILE, or\n"
    "when FILE is -, standard input is rewritten to standard output.\n"
    "\n"
    "  --check         change nothing; print the name of each FILE that would change,\n"
    "                  one a line\n"
    "  --suffix=SUF    keep the original of each rewritten FILE as FILE followed by SUF,\n"
    "                  replacing any older file of that name\n"
    "  -o, --output=OUT  write the result for the one FILE (or standard input) to OUT,\n"
    "                  in the same careful way (a FIFO or a device as it is), and\n"
    "                  leave FILE alone\n"
    "  -v, --verbose   tell on standard error, for each FILE, how many \"PUPD\" were\n"
    "                  inserted (with --check: would be)\n"
    "      --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "A FILE that cannot be read or replaced is named on standard error with the\n"
    "reason, and the other files are still done.\n"
    "\n"
    "Exit status: 0 when all went well (with --check: when no FILE would change),\n"
    "1 when a FILE could not be read or replaced (with --check: also when a FILE\n"
    "would change), 2 for a wrong option or operand.\n";

constexpr std::string_view kVersion = "hpglfix " VANTREL_VERSION "\n";

// Relies on main having ignored SIGPIPE: with the default action a closed pipe would end the
// process inside WriteAll, before the catch could report it and return status 1.
int Print(std::string_view text) {
    try {
        files::WriteAll(1, text, "standard output");
    } catch (const files::WriteError& error) {
        std::fprintf(stderr, "hpglfix: %s\n", error.what());
        return kFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away, or a file-size limit, must show up as a failed write with a
    // message, and leave no temporary file behind, not end the program by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Has to precede the first job, since a signal that came before this call would find no
    // clean-up in place for a temporary file.
    hpglfix::RemoveTemporaryOnSignals();

    hpglfix::Options options;
    try {
        options = hpglfix::ParseOptions(argc, argv);
    } catch (const hpglfix::UsageError& error) {
        std::fprintf(stderr, "hpglfix: %s\nTry 'hpglfix --help' for more information.\n",
                     error.what());
        return kWrongUsage;
    }
    // Help wins when both flags are set, and either one leaves the operands untouched.
    if (options.help) {
        return Print(kHelp);
    }
    if (options.version) {
        return Print(kVersion);
    }
    // Without this the loop below would run zero times and the program would exit with 0, having
    // read nothing.
    if (options.files.empty()) {
        options.files.push_back("-");
    }

    hpglfix::FileJobs jobs(options);
    bool failed = false;
    bool changed = false;
    for (const std::string& file : options.files) {
        const hpglfix::Outcome outcome = jobs.Run(file);
        // Both flags only ever go from false to true, so a later success cannot hide an earlier
        // failure.
        failed = failed || outcome == hpglfix::Outcome::Failed;
        changed = changed || outcome == hpglfix::Outcome::Changed;
    }
    // The conditional binds more loosely than ||, so the whole test picks the status. One changed
    // file and no failure gives 0 in a normal run but 1 with --check; a failure gives 1 in both.
    return failed || (options.check && changed) ? kFailed : 0;
}
