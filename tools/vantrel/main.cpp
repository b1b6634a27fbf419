// vantrel: the program on this machine's desktop, with the system's printers.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/Program.h"
#include "desktop/Desktop.h"
#include "desktop/qt/QtDesktop.h"
#include "printing/SystemPrinters.h"
#include "resources/Resources.h"
#include "vcl/Application.h"
#include "vcl/System.h"

int main() {
    try {
        desktop::install(std::make_unique<desktop::qt::QtDesktop>("vantrel"));
    } catch (const desktop::qt::DisplayUnavailable& error) {
        std::cerr << "vantrel: " << error.what() << "\n";
        return 1;
    }
    printing::installSystemPrinters(printing::PrinterSource::Automatic);
    resources::installResources();
    // The settings file lives beside the executable that really runs.
    vcl::Application.SetExeName(std::filesystem::read_symlink("/proc/self/exe").string());
    vcl::Halt(app::RunProgram());
}
