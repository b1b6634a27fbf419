#pragma once

// What the system's printer configuration offers, whichever back end keeps it.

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
    // The pointer rests on the tray icon, so an event that lists the printers is likely soon:
    // a configuration that must ask a slow system may ask it now, for that event's listing.
    virtual void anticipateEvent() {}
    virtual PrinterList list() = 0;
    // Refused when the system refused, or when the change would not take effect.
    virtual DefaultChange makeDefault(std::string_view name) = 0;
};

}  // namespace printing
