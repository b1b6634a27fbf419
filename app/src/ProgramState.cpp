/*
 * Defines the shared variables with constant initialisers, so they hold their values before
 * dynamic initialisation begins.
 */
#include "app/ProgramState.h"

namespace app {

TForm1* Form1 = nullptr;
hpgl::TForm2* Form2 = nullptr;
std::int16_t SplashTime = 0;
std::int16_t CheckTime = 0;
std::int16_t ShiftTime = 0;
bool DateIcon = false;
std::uint16_t LastDay = 0;
bool MenuBuilt = false;

}  // namespace app
