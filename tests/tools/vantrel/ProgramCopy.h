#pragma once

// The program's settings file lies beside the executable that runs, so a test runs a copy of
// the program in a folder of its own.

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace vantrel_test
