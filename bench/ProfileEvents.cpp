#include "ProfileEvents.h"

#include <cstdio>
#include <cstdlib>

#include "printing/SystemPrinters.h"
#include "win16/Profile.h"

void ClickEvent() {
    const printing::ListingMoment event;
    char device[256];
    win16::GetPrivateProfileString("windows", "device", "", device, sizeof device, "win.ini");
    char names[8192];
    win16::GetPrivateProfileString("Devices", nullptr, "", names, sizeof names, "win.ini");
}

void ChoiceEvent(const std::string& printer) {
    const printing::ListingMoment event;
    char drivers[256];
    win16::GetPrivateProfileString("Devices", printer.c_str(), "", drivers, sizeof drivers,
                                   "win.ini");
    const std::string device = printer + "," + drivers;
    if (!win16::WritePrivateProfileString("windows", "device", device.c_str(), "win.ini")) {
        std::fprintf(stderr, "the choice of %s was refused\n", printer.c_str());
        std::exit(1);
    }
}
