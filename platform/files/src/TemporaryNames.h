#pragma once

// The hidden names under which a replacement writes a file's new content: ".NAME.new-" and six
// letters or digits, a form of its own so that nothing but a replacement of NAME matches it.

#include <string>
#include <string_view>

namespace files::detail {

// The name's pattern for mkostemp, in the target's folder.
std::string UniqueTemporaryPattern(const std::string& target);

// Whether `entry`, a name in the target's folder, has the form of one of its temporaries.
bool IsTemporaryName(std::string_view entry, std::string_view targetName);

}  // namespace files::detail
