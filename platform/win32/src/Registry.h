#pragma once

// The 32-bit side's libraries, as one table for the whole process.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/Types.h"

namespace win32::detail {

struct Library {
    std::string name;  // folded to lower case, without ".dll"
    std::vector<std::pair<std::string, Routine32>> routines;
    int loads = 0;
    // The system's libraries stay mapped for the whole process, whatever their count says.
    bool resident = false;
};

struct Registry {
    std::vector<Library> libraries;
    std::size_t systemLibraries = 0;
    DWORD lastError = 0;
};

Registry& registry();
std::string libraryKey(std::string_view name);
// The library of a module handle, or nullptr.
Library* libraryOf(DWORD module);
// kernel32, user32 and shell32 with their routines, resident.
std::vector<Library> systemLibraries();

}  // namespace win32::detail
