#pragma once

#include <string>

namespace win32::detail {

// Unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& text);

}  // namespace win32::detail
