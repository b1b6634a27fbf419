#pragma once

// Where the system keeps its printers. In WIN.INI the section [Devices] and the key `device`
// of [windows] belong to the printer configuration, the way Windows NT mapped WIN.INI onto
// its registry; every other line of WIN.INI stays in the file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

struct Destination {
    std::string name;   // the [Devices] key
    std::string value;  // "driver,port"
};

// What the system answered, at one moment, when asked for its printers.
struct PrinterList {
    // Every installed printer, in the system's order.
    std::vector<Destination> destinations;
    // The printer that every program prints to by default; std::nullopt when there is none.
    std::optional<std::string> defaultName;
    // Why nothing is listed when the system could not be asked; empty when it answered.
    std::string failure;
};

// What came of a change of the default printer.
struct DefaultChange {
    bool made = false;
    std::string refusal;  // why it was not made
};

class PrinterConfiguration {
public:
    virtual ~PrinterConfiguration() = default;
    // The handling of one event begins: the calls until the next share one time budget, and a
    // change of the default may take what the last listing found.
    virtual void startEvent() {}
    virtual PrinterList list() = 0;
    // Refused when the system refused, or when the change would not take effect.
    virtual DefaultChange makeDefault(std::string_view name) = 0;
};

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

private:
    // What the configuration lists now, or what it listed earlier in the same moment.
    PrinterList listing();

    std::unique_ptr<PrinterConfiguration> configuration_;
    PrinterList held_;
    unsigned long heldIn_ = 0;   // the moment in which held_ was listed; 0 for none
    unsigned long eventIn_ = 0;  // the moment for which the configuration's event started
};

// While a moment lasts, the reads of the profile share one listing, taken at the first: the
// program's handling of one event reads [windows] device and the key names of [Devices] for
// one menu, and the system is asked once for both. A write takes the same listing; the next
// read after it asks afresh. All the system's work of one moment is one event of the printer
// configuration, with one time budget; without a moment, each read and each write is one. A moment
// that begins or ends within another starts the listing over, since the program may have waited on
// the user meanwhile. Without a moment, every read asks. One thread's moments do not reach
// another's reads.
class ListingMoment {
public:
    ListingMoment();
    ListingMoment(const ListingMoment&) = delete;
    ListingMoment& operator=(const ListingMoment&) = delete;
    ~ListingMoment();
};

// The printer configuration is chosen once at start: CUPS when a scheduler answers, else
// WIN.INI's own lines; VANTREL_PRINTERS=cups|file forces either.
enum class PrinterSource { Automatic, Cups, File };

// Installs the configuration for `source`; with File (or Automatic and no scheduler) nothing
// is installed and WIN.INI keeps its printers in the file.
void installSystemPrinters(PrinterSource);
// Installs `configuration` in place of the system's, for tests and other back ends.
void installSystemPrinters(std::unique_ptr<PrinterConfiguration> configuration);
// The installed mapping, or nullptr.
SystemProfile* systemPrinters();
void uninstallSystemPrinters();

}  // namespace printing
