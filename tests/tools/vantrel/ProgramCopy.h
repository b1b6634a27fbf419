#pragma once

// The program's settings file lies beside the executable that runs, so a test runs a copy of
// the program in a folder of its own.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {

// A long splash and no date icon, so that the timer changes nothing on the screen while a
// test looks at it.
inline constexpr std::string_view kStillSettings =
    "[Time]\r\nSplashTime=600\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=0\r\n";

// The menu's items with a text that come before the printers: Close, Shift Icon, About, Fix
// HPGL.
inline constexpr std::size_t kItemsBeforePrinters = 4;

// Copies the program to bin/ of `folder` with `settings` beside it, and makes the folders
// home/ and windows/ for its home and its Windows folder. Returns the copy's path.
std::string CopyProgramInto(const testsupport::TempFolder& folder, std::string_view settings);

// Makes the folder, for its owner alone, as a runtime folder must be.
void MakeOwnFolder(const std::filesystem::path& folder);

// What the copy in `folder` runs with on the session bus at `bus`: the printers of the CUPS
// scheduler of the test run, as a user who has set neither LPDEST nor PRINTER, and its trace
// on; a runtime folder of its own (made here). Its display is the caller's to add.
std::map<std::string, std::optional<std::string>> CupsProgramEnvironment(
    const testsupport::TempFolder& folder, const std::string& bus);

// Why a test on a screen of its own cannot run here: it needs the X tools and the private CUPS
// scheduler that scripts/test starts. Empty when it can.
std::string MissingXToolsOrScheduler();

enum class Screen { X11, Wayland };

// A copy of the program with still settings, started with CupsProgramEnvironment on the X
// display or the Wayland socket that `name` gives; its output goes to output.txt of `folder`.
std::unique_ptr<testsupport::RunningProgram> StartCupsProgramCopy(
    const testsupport::TempFolder& folder, const std::string& bus, Screen screen,
    const std::string& name);

}  // namespace vantrel_test
