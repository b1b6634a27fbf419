// vantrel-sim: the program's real start-up on the headless desktop, driven by a script of the
// user's actions, with a transcript of everything the user would see.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FailureReport.h"
#include "SimOptions.h"
#include "app/Program.h"
#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "printing/SystemPrinters.h"
#include "resources/Resources.h"
#include "vcl/Application.h"
#include "vcl/System.h"
#include "win16/Modules.h"

namespace {

constexpr int kWrongUsage = 2;

int WrongUsage(const std::string& message) {
    std::cerr << "vantrel-sim: " << message << "\nTry 'vantrel-sim --help' for more information.\n";
    return kWrongUsage;
}

printing::PrinterSource SourceOf(vantrel_sim::Printers printers) {
    switch (printers) {
        case vantrel_sim::Printers::File:
            return printing::PrinterSource::File;
        case vantrel_sim::Printers::Cups:
            return printing::PrinterSource::Cups;
        case vantrel_sim::Printers::Automatic:
            break;
    }
    return printing::PrinterSource::Automatic;
}

std::string OwnPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("vantrel-sim") : path.string();
}

}  // namespace

int main(int argc, char** argv) {
    vantrel_sim::SimOptions options;
    try {
        options = vantrel_sim::parseOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const vantrel_sim::UsageError& error) {
        return WrongUsage(error.what());
    }
    if (options.help) {
        std::cout << vantrel_sim::kHelp;
        return 0;
    }

    std::ifstream scriptFile;
    if (options.script) {
        scriptFile.open(*options.script);
        if (!scriptFile) {
            return WrongUsage("cannot read the script " + *options.script);
        }
    }
    std::istream& script = options.script ? scriptFile : std::cin;

    if (options.windowsDir) {
        ::setenv("VANTREL_WINDIR", options.windowsDir->c_str(), 1);
    }
    desktop::headless::Options screen;
    screen.timerLimit = options.timers;
    desktop::install(
        std::make_unique<desktop::headless::HeadlessDesktop>(script, std::cout, screen));
    win16::SetKernelThunks(options.thunks);
    printing::installSystemPrinters(SourceOf(options.printers));
    resources::installResources();
    vcl::Application.SetExeName(options.exe.value_or(OwnPath()));

    try {
        vcl::Halt(app::RunProgram());
    } catch (const std::exception& error) {
        std::cout.flush();
        const int status = vantrel_sim::ReportFailure(error, std::cerr);
        // The program stopped in the middle of what it was doing: its windows and the desktop
        // are not in a state that the exit chain or the static destructors could take apart.
        std::_Exit(status);
    }
}
