/*
 * Moves the timings between the settings file and the program-wide variables, reading at form
 * creation and writing at close.
 */
#include "app/Settings.h"

#include <cstdint>

#include "app/ProgramState.h"
#include "settingsfile/SettingsFile.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

namespace app {
namespace {

constexpr std::string_view kTime = "Time";
constexpr std::string_view kOptions = "Options";

// The cast keeps the low 16 bits, so 70000 in the file becomes 4464 and 40000 becomes -25536.
std::int16_t ReadTiming(const vcl::TIniFile& settings, std::string_view key,
                        std::int16_t fallback) {
    return static_cast<std::int16_t>(settings.ReadInteger(kTime, key, fallback));
}

}  // namespace

void ReadTimings() {
    const vcl::TIniFile settings(settingsfile::Path());
    SplashTime = ReadTiming(settings, "SplashTime", 50);
    CheckTime = ReadTiming(settings, "CheckTime", 100);
    ShiftTime = ReadTiming(settings, "ShiftTime", 600);
    DateIcon = settings.ReadBool(kOptions, "DateIcon", true);
}

void WriteTimingsWhenNoSettingsFile() {
    const std::string path = settingsfile::Path();
    // Tested once, ahead of all four writes: the first write creates the file, so a test before
    // each key would skip the rest.
    if (vcl::FileExists(path)) {
        return;
    }
    vcl::TIniFile settings(path);
    settings.WriteInteger(kTime, "SplashTime", SplashTime);
    settings.WriteInteger(kTime, "CheckTime", CheckTime);
    settings.WriteInteger(kTime, "ShiftTime", ShiftTime);
    settings.WriteBool(kOptions, "DateIcon", DateIcon);
}

}  // namespace app
