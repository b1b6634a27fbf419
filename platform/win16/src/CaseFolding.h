#pragma once

// Names (profile sections and keys, modules, exports, resources) match without regard to
// case, and case here means the letters a to z only: the bytes of other alphabets stay as
// they are, whatever the locale.

#include <string>
#include <string_view>

namespace win16::detail {

constexpr char foldedChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string folded(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = foldedChar(c);
    }
    return key;
}

}  // namespace win16::detail
