/*
 * Replays the WIN.INI reads and writes of two user events, so that they can be run without
 * touching the real user's settings. A BenchUser has to exist before either event runs, since it
 * sends the process-wide environment to a directory of its own, named by process id. Each event
 * then builds a fresh SharedPrinterListing and holds it until it returns.
 */
#include "ProfileEvents.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "win16/Profile.h"
#include "win16/SharedPrinterListing.h"

BenchUser::BenchUser()
    : home_(std::filesystem::temp_directory_path() /
            ("vantrel-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(home_ / "windows");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", home_.c_str(), 1);
    ::setenv("VANTREL_WINDIR", (home_ / "windows").c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
}

BenchUser::~BenchUser() {
    std::filesystem::remove_all(home_);
}

void ClickEvent() {
    const win16::SharedPrinterListing event;
    char device[256];
    win16::GetPrivateProfileString("windows", "device", "", device, sizeof device, "win.ini");
    char names[8192];
    // As in the Windows call of this name, a null key asks for the section's key names, not for
    // one value.
    win16::GetPrivateProfileString("Devices", nullptr, "", names, sizeof names, "win.ini");
}

void ChoiceEvent(const std::string& printer) {
    const win16::SharedPrinterListing event;
    char drivers[256];
    win16::GetPrivateProfileString("Devices", printer.c_str(), "", drivers, sizeof drivers,
                                   "win.ini");
    // A printer "Plot" whose entry reads "winspool,Ne00:" gives "Plot,winspool,Ne00:".
    const std::string device = printer + "," + drivers;
    if (!win16::WritePrivateProfileString("windows", "device", device.c_str(), "win.ini")) {
        std::fprintf(stderr, "the choice of %s was refused\n", printer.c_str());
        std::exit(1);
    }
}
