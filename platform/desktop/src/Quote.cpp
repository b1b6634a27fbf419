/*
 * Wraps text in double quotes with a backslash before each inner quote or backslash, so a"b
 * becomes "a\"b".
 */
#include "desktop/Quote.h"

namespace desktop {

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace desktop
