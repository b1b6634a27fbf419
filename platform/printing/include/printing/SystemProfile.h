#pragma once

// Where the system keeps its printers. In WIN.INI the section [Devices] and the key `device`
// of [windows] belong to the printer configuration, the way Windows NT mapped WIN.INI onto
// its registry; every other line of WIN.INI stays in the file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/PrinterConfiguration.h"

namespace printing {

// The printer configuration behind WIN.INI as the profile functions see it. Names are
// compared without regard to the case of a to z.
class SystemProfile {
public:
    explicit SystemProfile(std::unique_ptr<PrinterConfiguration>);

    // Whether [section] key= belongs to the printer configuration (key empty: the whole
    // section's key list).
    bool owns(std::string_view section, std::string_view key) const;
    bool ownsSection(std::string_view section) const;

    // The value of an owned key; std::nullopt when it is absent. `device` reads as the default
    // printer's name, a comma and its [Devices] value.
    std::optional<std::string> read(std::string_view section, std::string_view key);
    // The key names of an owned section, in order.
    std::vector<std::string> keyNames(std::string_view section);
    // Writes an owned key; false when the write was refused. Writing `device` makes a listed
    // printer the default: the one whose name the value starts with, followed by a comma or
    // by nothing (the longest such name, so that a name holding a comma is still found). A
    // refused choice is told on standard error in one line, with the printer and the reason.
    // [Devices] is never written.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    // The pointer rests on the tray icon: the configuration may begin the next listing now.
    void anticipateEvent();

private:
    // What the configuration lists now, or what it listed earlier in the same shared listing.
    PrinterList listing();

    std::unique_ptr<PrinterConfiguration> configuration_;
    PrinterList held_;
    unsigned long heldIn_ = 0;   // the shared listing that held_ belongs to; 0 for none
    unsigned long eventIn_ = 0;  // the shared listing for which the configuration's event started
};

}  // namespace printing
