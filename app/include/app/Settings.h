#pragma once

// The main window's keys in the settings file beside the executable (settingsfile::Path,
// which the HPGL files window shares). A profile object is made for each use and dropped
// after it; nothing is cached.

#include <string>

namespace app {

// Time/SplashTime (50), Time/CheckTime (100), Time/ShiftTime (600) and Options/DateIcon (on),
// in this order, into the program's timings; a missing or unreadable value gives its default.
void ReadTimings();

// Writes the four timings, in the same order, only when no settings file exists yet, so that
// a file the user edited is never overwritten. A refused write raises "Unable to write to"
// with the file's path, and the writes after it are skipped.
void WriteTimingsWhenNoSettingsFile();

}  // namespace app
