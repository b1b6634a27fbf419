#pragma once

// The library's way back to the state of a fresh start for tests. Only tests link this
// library.

namespace vcl::testing {

// Destroys the application, its forms and its window with it, and makes it anew: no main
// form, no window, no title, no executable name, not terminated.
void ResetApplication();

}  // namespace vcl::testing
