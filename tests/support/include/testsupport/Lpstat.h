#pragma once

// What lpstat tells a CUPS program of a user whose home is `home`, with neither LPDEST nor
// PRINTER set: the lines it writes to standard output. It gets 20 seconds.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> Lpstat(const std::string& home, const std::string& option);
// The default printer as `lpstat -d` names it; empty when there is none.
std::string LpstatDefault(const std::string& home);

// What a test chooses in the menu: the first printer that is not the default and has no
// comma (WIN.INI's entries cannot hold one), with its place among all of `lpstat -e`.
struct PrinterChoice {
    std::vector<std::string> printers;
    std::size_t pick = 0;
    const std::string& name() const { return printers[pick]; }
};
// std::nullopt when the scheduler has fewer than two printers or none to choose.
std::optional<PrinterChoice> PrinterToChoose(const std::string& home);

}  // namespace testsupport
