/*
 * Compares texts byte by byte without consulting the locale; the prefix test cuts the text to the
 * prefix's length and reuses the equality test.
 */
#include "CaseAtoZ.h"

namespace printing {
namespace {

char upperAtoZ(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool equalIgnoringCaseAtoZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAtoZ(a[i]) != upperAtoZ(b[i])) {
            return false;
        }
    }
    return true;
}

bool startsWithIgnoringCaseAtoZ(std::string_view text, std::string_view prefix) {
    // The size check comes first, so a prefix longer than the text fails.
    return text.size() >= prefix.size() &&
           equalIgnoringCaseAtoZ(text.substr(0, prefix.size()), prefix);
}

}  // namespace printing
