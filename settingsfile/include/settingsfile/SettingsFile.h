#pragma once

// Where the program keeps its settings. Both windows read and write their keys there.

#include <string>

namespace settingsfile {

// The settings file beside the executable: the executable's path with its extension replaced
// by ".INI", or with ".INI" appended when it has none.
std::string Path();

}  // namespace settingsfile
