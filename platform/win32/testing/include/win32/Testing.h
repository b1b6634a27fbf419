#pragma once

// Libraries of the tests and a look into the 32-bit side. Only tests link this library.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "win32/Types.h"

namespace win32::testing {

// Unloads every library, forgets the tray's icons, the libraries of the tests, the recorded
// calls and the last error. The connection to the 16-bit side stays.
void Reset();

// A library of the tests, loadable like the system's until Reset.
void RegisterLibrary(const std::string& name, std::map<std::string, Routine32> routines);

// The library's load count; 0 when it is not loaded.
int LoadCount(std::string_view library);

// The library of a module handle as LoadCount finds it, folded to lower case and without
// ".dll"; empty for a handle of no library.
std::string LibraryName(DWORD module);

struct RecordedCall {
    std::string routine;
    std::vector<DWORD> args;
};
// A routine that records its name and arguments in RecordedCalls() and returns `result`.
Routine32 RecordingRoutine(std::string routine, DWORD result);
const std::vector<RecordedCall>& RecordedCalls();

// The icons in the tray now.
std::size_t TrayIconCount();

}  // namespace win32::testing
