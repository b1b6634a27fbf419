#pragma once

// What the program holds in memory while no window of it is shown, only its tray icon.

namespace desktop::qt {

// Gives back what drawing the windows took and an idle program does not use: the fonts that
// Qt keeps ready (loaded again at the next text drawn), the heap's free pages, the stack
// below the caller's frame, and the pages of code mapped from files. The code stays in the
// system's page cache, so a later use maps it again without reading the disk. To be called
// from the loop, at a shallow depth of the stack.
void trimWorkingSet();

}  // namespace desktop::qt
