#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "desktop/Desktop.h"

namespace desktop::headless {

bool isValid(const CivilTime&);
// The civil time `elapsed` later; local time here knows no daylight-saving shifts.
CivilTime later(const CivilTime&, std::chrono::milliseconds elapsed);
// "YYYY-MM-DD" and "HH:MM:SS" (an empty time is midnight); std::nullopt when either is
// malformed or names no real moment.
std::optional<CivilTime> parseCivilTime(std::string_view date, std::string_view time);

}  // namespace desktop::headless
