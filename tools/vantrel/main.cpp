// vantrel: the program on this machine's desktop, with the system's printers.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/Program.h"
#include "desktop/Desktop.h"
#include "desktop/qt/QtDesktop.h"
#include "printing/SystemPrinters.h"
#include "resources/Resources.h"
#include "vcl/Application.h"
#include "vcl/System.h"

namespace {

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

int main(int /*argc*/, char** argv) {
    try {
        desktop::install(std::make_unique<desktop::qt::QtDesktop>("vantrel"));
    } catch (const desktop::qt::DisplayUnavailable& error) {
        std::cerr << "vantrel: " << error.what() << "\n";
        return 1;
    }
    printing::installSystemPrinters(printing::PrinterSource::Automatic);
    resources::installResources();
    vcl::Application.SetExeName(OwnPath(argv[0]));
    vcl::Halt(app::RunProgram());
}
