#pragma once

// The attribute groups of an IPP answer, walked over without reading the values, so that an
// answer of many printers costs only the ones the program keeps.

#include <cstdint>
#include <string>
#include <string_view>

namespace printing {

// The printer attributes of a CUPS-Get-Printers answer (RFC 8010, section 3.5.1).
inline constexpr std::uint8_t kPrinterAttributesTag = 0x04;

// `answer` (a whole IPP message) cut after its first `most` groups of `tag`, ended as a
// message is; `leftOut` counts the groups of that tag beyond them. Bytes that do not hold
// together as IPP are kept as they are, for the reader of the message to refuse.
std::string firstGroups(std::string answer, std::uint8_t tag, int most, int& leftOut);

}  // namespace printing
