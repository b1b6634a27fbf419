#pragma once

// The program-wide state: one of each for the whole run, all zero or false at load.

#include <cstdint>

namespace hpgl {
class TForm2;
}

namespace app {

class TForm1;

extern TForm1* Form1;
extern hpgl::TForm2* Form2;

// Timings in tenths of a second, as the settings file gave them: the low 16 bits of the value.
extern std::int16_t SplashTime;
extern std::int16_t CheckTime;
extern std::int16_t ShiftTime;
// Whether the tray icon shows the day of the month.
extern bool DateIcon;
// The day of the month whose icon was set last; 100 stands for none.
extern std::uint16_t LastDay;
// True while printer items are in the popup menu.
extern bool MenuBuilt;

}  // namespace app
