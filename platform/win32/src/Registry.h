#pragma once

// The 32-bit side's libraries, as one table for the whole process.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/Testing.h"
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
    std::vector<testing::RecordedCall> recordedCalls;
    std::vector<std::string> releases;
};

Registry& registry();
std::string libraryKey(std::string_view name);
// kernel32, user32 and shell32 with their routines, resident.
std::vector<Library> systemLibraries();
// Takes every icon out of the tray.
void clearTray();
std::size_t trayIconCount();

}  // namespace win32::detail
