/*
 * Hands case conversion and case-blind comparison to caseatoz, so that callers such as
 * TStringList::IndexOf share one rule.
 */
#include "vcl/Text.h"

#include "caseatoz/CaseAtoZ.h"

namespace vcl {

char UpCase(char c) {
    return caseatoz::upper(c);
}

std::string UpperCase(std::string_view text) {
    return caseatoz::folded(text);
}

bool SameText(std::string_view a, std::string_view b) {
    return caseatoz::equal(a, b);
}

}  // namespace vcl
