#pragma once

#include <exception>
#include <ostream>

namespace vantrel_sim {

inline constexpr int kScriptFailed = 3;
inline constexpr int kProgramFailed = 4;

// Writes the error that stopped the program on `errors`, after the simulator's name, and
// gives the exit status for it: kScriptFailed for a script line that cannot be carried out,
// kProgramFailed for any other error that no handler saw.
int ReportFailure(const std::exception& error, std::ostream& errors);

}  // namespace vantrel_sim
