#pragma once

namespace app {

// The program from the bridge's start-up to the end of the message loop, on the platform that
// the executable has set up (desktop, printers, resources, the executable's path). Returns the
// exit code, which the executable hands to vcl::Halt so that the exit chain runs.
int RunProgram();

}  // namespace app
