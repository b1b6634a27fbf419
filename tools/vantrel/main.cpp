// vantrel: the program on this machine's desktop, with the system's printers.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "app/Program.h"
#include "desktop/Desktop.h"
#include "desktop/qt/QtDesktop.h"
#include "printing/SystemPrinters.h"
#include "resources/Resources.h"
#include "vcl/Application.h"
#include "vcl/System.h"

namespace {

constexpr int kWrongUsage = 2;

constexpr std::string_view kUsage =
    "Usage: vantrel [--help | --version]\n"
    "Puts Vantrel into the tray of this desktop. A click on its icon lists the\n"
    "printers with the default checked, and choosing one makes it the default; its\n"
    "\"Fix HPGL\" window rewrites HPGL plot files in place.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view kVersion = "vantrel " VANTREL_VERSION "\n";

// Through the C library's streams: the C++ ones would start their locales in every run of the
// program, for a few lines of text.
bool Write(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

int Print(std::string_view text) {
    return Write(stdout, text) ? 0 : 1;
}

// A packager's or a user's first check must work without a display, so the command line is
// answered before the desktop starts. Returns the exit code when it ends the program.
std::optional<int> AnswerCommandLine(std::span<char* const> arguments) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    const std::string_view first = arguments[0];
    const bool known = first == "--help" || first == "--version";
    if (known && arguments.size() == 1) {
        return Print(first == "--help" ? kUsage : kVersion);
    }
    const std::string complaint = known ? "extra argument '" + std::string(arguments[1]) + "'"
                                        : "unrecognized argument '" + std::string(first) + "'";
    Write(stderr, "vantrel: " + complaint + "\n" + std::string(kUsage));
    return kWrongUsage;
}

// The settings file lives beside the executable that really runs; without /proc (a
// restricted sandbox), the name the program was started by is the best there is.
std::string OwnPath(const char* startedAs) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) {
        return startedAs != nullptr ? startedAs : "vantrel";
    }
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char* const> startedWith(argv, static_cast<std::size_t>(argc));
    if (const std::optional<int> answered =
            AnswerCommandLine(startedWith.empty() ? startedWith : startedWith.subspan(1))) {
        return *answered;
    }
    std::unique_ptr<desktop::qt::QtDesktop> screen;
    try {
        screen = std::make_unique<desktop::qt::QtDesktop>(
            desktop::qt::Identity{"vantrel", "Vantrel", VANTREL_APP_ID});
    } catch (const desktop::qt::DisplayUnavailable& error) {
        Write(stderr, "vantrel: " + std::string(error.what()) + "\n");
        return 1;
    }
    if (const auto running = screen->runsElsewhere()) {
        if (!running->unanswered.empty()) {
            Write(stderr,
                  "vantrel: already running in this login, but it did not show its About "
                  "window: " +
                      running->unanswered + "\n");
            return 1;
        }
        Write(stderr, "vantrel: already running in this login; it shows its About window\n");
        return 0;
    }
    desktop::install(std::move(screen));
    printing::installSystemPrinters(printing::PrinterSource::Automatic);
    resources::installResources();
    vcl::Application.SetExeName(OwnPath(argv[0]));
    vcl::Halt(app::RunProgram());
}
