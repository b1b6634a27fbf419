#pragma once

#include <string>
#include <string_view>

namespace desktop {

// A text as transcripts write it: in double quotes, with `"` and `\` escaped by a backslash.
std::string quote(std::string_view text);

}  // namespace desktop
