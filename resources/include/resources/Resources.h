#pragma once

// The pictures and the window designs that the executable carries.

#include <string_view>

#include "desktop/Desktop.h"

namespace resources {

inline constexpr std::string_view kMainIconName = "MAINICON";
inline constexpr std::string_view kLogoName = "LOGO";

enum class IconColours { Two, Sixteen };

// The program's icon, 32 x 32: a yellow printer with a sheet of paper in it.
desktop::Image mainIcon(IconColours);

// The maker's logo of the About window, 93 x 64 in sixteen colours.
desktop::Image logo();

// The calendar page "DAY<day>" of the date icon, 16 x 16 in sixteen colours; day is 1 to 31,
// anything else throws std::out_of_range.
desktop::Image dayIcon(int day);

// The stored designs of the main window TForm1 and of the HPGL files window TForm2, for
// vcl's design reader.
std::string_view mainFormDesign();
std::string_view hpglFilesFormDesign();

// Puts "MAINICON" (its 2-colour image first), "DAY1" to "DAY31" and the logo "LOGO" into the
// executable's resource table, where LoadIcon finds the icons and the designs their pictures.
void installResources();

}  // namespace resources
