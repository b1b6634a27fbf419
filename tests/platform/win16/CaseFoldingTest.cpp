/*
 * Checks that folding to capitals changes only the letters a to z, over all 256 byte values and
 * then in whole strings.
 */
#include "CaseFolding.h"

#include <gtest/gtest.h>

namespace {

using win16::detail::folded;
using win16::detail::foldedChar;

TEST(CaseFolding, OnlyTheLettersAToZChangeWhateverTheLocale) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool small = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(foldedChar(c), small ? static_cast<char>(byte - 32) : c) << "byte " << byte;
    }
    // Includes the signs next to both letter ranges.
    EXPECT_EQ(folded("Shell32.dll@`[{\xE4\xC4"), "SHELL32.DLL@`[{\xE4\xC4");
    EXPECT_EQ(folded(""), "");
}

}  // namespace
