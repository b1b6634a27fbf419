/*
 * Derives the settings path from the executable's own, swapping its extension for .INI.
 */
#include "hpgl/SettingsFile.h"

#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace hpgl {

std::string SettingsFilePath() {
    return vcl::ChangeFileExt(vcl::Application.ExeName(), ".INI");
}

}  // namespace hpgl
