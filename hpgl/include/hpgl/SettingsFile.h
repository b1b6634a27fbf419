#pragma once

#include <string>

namespace hpgl {

// The settings file beside the executable: the executable's path with its extension replaced
// by ".INI", or with ".INI" appended when it has none.
std::string SettingsFilePath();

}  // namespace hpgl
