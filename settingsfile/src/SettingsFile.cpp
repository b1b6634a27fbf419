/*
 * Derives the path anew at each call, so a changed executable name takes effect at once;
 * bin/VANTREL gives bin/VANTREL.INI.
 */
#include "settingsfile/SettingsFile.h"

#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace settingsfile {

std::string Path() {
    return vcl::ChangeFileExt(vcl::Application.ExeName(), ".INI");
}

}  // namespace settingsfile
