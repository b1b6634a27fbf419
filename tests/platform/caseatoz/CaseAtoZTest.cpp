/*
 * Checks the case functions byte by byte over all 256 values, then on whole strings and
 * comparisons.
 */
#include "caseatoz/CaseAtoZ.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseAtoZ, OnlyTheLettersAToZChangeWhateverTheLocale) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool small = byte >= 'a' && byte <= 'z';
        const bool capital = byte >= 'A' && byte <= 'Z';
        // The two cases lie 32 apart in ASCII: 'a' is 97 and 'A' is 65.
        EXPECT_EQ(caseatoz::upper(c), small ? static_cast<char>(byte - 32) : c) << "byte " << byte;
        EXPECT_EQ(caseatoz::lower(c), capital ? static_cast<char>(byte + 32) : c)
            << "byte " << byte;
    }
    // The punctuation sits directly beside the two letter ranges, and 0xE4 and 0xC4 also differ by
    // 32, yet all six bytes must stay.
    EXPECT_EQ(caseatoz::folded("Shell32.dll@`[{\xE4\xC4"), "SHELL32.DLL@`[{\xE4\xC4");
    EXPECT_EQ(caseatoz::lowered("Shell32.DLL@`[{\xE4\xC4"), "shell32.dll@`[{\xE4\xC4");
    EXPECT_EQ(caseatoz::folded(""), "");
}

TEST(CaseAtoZ, EqualAndStartsWithFoldOnlyAToZ) {
    EXPECT_TRUE(caseatoz::equal("Windows", "WINDOWS"));
    EXPECT_FALSE(caseatoz::equal("Windows", "Window"));
    EXPECT_FALSE(caseatoz::equal("\xE4", "\xC4")) << "Latin-1 has these as small and capital";
    EXPECT_FALSE(caseatoz::equal("@", "`")) << "the bytes beside the letters are no letters";
    EXPECT_TRUE(caseatoz::equal("", ""));
    EXPECT_TRUE(caseatoz::startsWith("HP LaserJet,HPPCL", "hp laserjet"));
    // The text is shorter than the prefix here, so it cannot match.
    EXPECT_FALSE(caseatoz::startsWith("HP", "hp laserjet"));
    EXPECT_TRUE(caseatoz::startsWith("anything", ""));
}

}  // namespace
