#pragma once

// What lpstat tells a CUPS program of a user whose home is `home`, with neither LPDEST nor
// PRINTER set: the lines it writes to standard output. It gets 20 seconds.

#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> Lpstat(const std::string& home, const std::string& option);
// The default printer as `lpstat -d` names it; empty when there is none.
std::string LpstatDefault(const std::string& home);

}  // namespace testsupport
