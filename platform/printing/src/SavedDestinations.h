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

// The file that a change of the saved destinations writes, as libcups 2.4 writes it.
std::string userSavedDestinationsFile();

// The content of `file`: std::nullopt when there is none, with `error` 0; else `error` is the
// system's error number.
std::optional<std::string> readWhole(const std::string& file, int& error);

// Puts `text` in place of `file`'s content through one rename (see files/Replacement.h),
// making the folder first when it is the user's ~/.cups; the system's error number, or 0.
int replaceWhole(const std::string& file, const std::string& text);

}  // namespace printing
