#pragma once

// What the program holds in memory while no window of it is shown, only its tray icon.

namespace desktop::qt {

// Gives back what drawing the windows took and an idle program does not use: the fonts that
// Qt keeps ready (loaded again at the next text drawn), the heap's free pages and the stack
// below the caller's frame. To be called from the loop, at a shallow depth of the stack.
void trimWorkingSet();

}  // namespace desktop::qt
