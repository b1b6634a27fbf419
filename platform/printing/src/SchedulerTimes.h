#pragma once

// How long the printing layer waits for the scheduler, in every request and in the probe alike:
// a tray click must not hang on a print server that has stopped answering.

#include <chrono>

namespace printing {

inline constexpr std::chrono::milliseconds kConnectWithin{500};
inline constexpr std::chrono::milliseconds kAnswerWithin{750};

}  // namespace printing
