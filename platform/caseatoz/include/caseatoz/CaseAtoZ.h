#pragma once

// Names that match without regard to case: profile sections and keys, modules, exports,
// resources, printers and the platform's settings. Case here means the letters a to z only:
// the bytes of other alphabets stay as they are, whatever the locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace caseatoz {

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with a to z as A to Z: the key under which a name is found.
inline std::string folded(std::string_view text) {
    std::string key(text);
    for (char& c : key) {
        c = upper(c);
    }
    return key;
}

// The text with A to Z as a to z, for names that are shown in small letters.
inline std::string lowered(std::string_view text) {
    std::string key(text);
    for (char& c : key) {
        c = lower(c);
    }
    return key;
}

constexpr bool equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal(text.substr(0, prefix.size()), prefix);
}

}  // namespace caseatoz
