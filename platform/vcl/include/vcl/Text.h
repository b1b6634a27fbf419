#pragma once

// Text helpers with the system's rules: case folding touches only the letters a to z.

#include <string>
#include <string_view>

namespace vcl {

char UpCase(char c);
std::string UpperCase(std::string_view text);
// Equal once the letters a to z are taken as A to Z.
bool SameText(std::string_view a, std::string_view b);

}  // namespace vcl
