#pragma once

#include <optional>
#include <string>

#include "DestinationList.h"

namespace printing {

// What the user's lpoptions files say, read as libcups 2.4 reads them: the server's file
// ($CUPS_SERVERROOT/lpoptions, else /etc/cups/lpoptions), then ~/.cups/lpoptions, which
// libcups also writes. No scheduler is asked.
struct SavedDestinations {
    // The destinations of their "Dest" and "Default" lines with the options saved for them;
    // a new instance starts with the options of its printer as saved so far.
    DestinationList list;
    // "name" or "name/instance" of the first "Default" line of the user's file, else of the
    // server's: the saved default, as lpstat -d takes it.
    std::optional<std::string> defaultName;
};

SavedDestinations readSavedDestinations();

// The file that a change of the saved destinations writes.
std::string userSavedDestinationsFile();

}  // namespace printing
