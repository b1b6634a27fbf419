#pragma once

#include <string_view>

namespace printing {

// Texts compared with the letters a to z taken as A to Z; no other byte is folded.
bool equalIgnoringCaseAtoZ(std::string_view a, std::string_view b);
bool startsWithIgnoringCaseAtoZ(std::string_view text, std::string_view prefix);

}  // namespace printing
