/*
 * Checks the 16-bit USER calls for the cursor, message boxes and text formatting. The first two
 * run against a fake desktop, which supplies the cursor position and the answers and records each
 * box shown. The formatting tests pack arguments into an ArgumentBlock with their 16-bit widths
 * and compare what wvsprintf writes, including its length limit and its refusal to read past a
 * segment.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "testsupport/FakeDesktop.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"
#include "win16/Strings.h"
#include "win16/Testing.h"
#include "win16/User.h"

namespace {

using namespace win16;

TEST(User16, GetCursorPosClampsToSixteenBits) {
    testsupport::InstalledFakeDesktop desktop;
    // Each row holds the desktop's x and y, then the expected ones. A value out of range goes to
    // the nearest limit and does not wrap: 40000 becomes 32767, not -25536.
    const std::tuple<int, int, int, int> cases[] = {
        {12, 34, 12, 34}, {-5, 40000, -5, 32767}, {-70000, 32767, -32768, 32767}};
    for (const auto& [x, y, x16, y16] : cases) {
        desktop->cursor = {x, y};
        POINT point;
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, x16);
        EXPECT_EQ(point.y, y16);
    }
}

TEST(User16, MessageBoxMapsStyleAndAnswer) {
    testsupport::InstalledFakeDesktop desktop;
    // Used up in order by the first three boxes; the fourth finds none left and still returns
    // IDOK.
    desktop->boxAnswers = {desktop::MessageAnswer::No, desktop::MessageAnswer::Yes,
                           desktop::MessageAnswer::Retry};
    EXPECT_EQ(MessageBox(0, "Error calling 32 bit function, continue?", "Invoke32",
                         MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageBox(0, "x", "y", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDYES);
    EXPECT_EQ(MessageBox(0, "x", nullptr, MB_RETRYCANCEL | MB_ICONINFORMATION), IDRETRY);
    EXPECT_EQ(MessageBox(0, "Stop.", "Vantrel", MB_OK | MB_ICONSTOP), IDOK);

    ASSERT_EQ(desktop->boxes.size(), 4u);
    const auto& first = desktop->boxes[0];
    EXPECT_EQ(first.text, "Error calling 32 bit function, continue?");
    EXPECT_EQ(first.caption, "Invoke32");
    EXPECT_EQ(first.icon, desktop::MessageIcon::Question);
    EXPECT_EQ(first.buttons, desktop::MessageButtons::YesNo);
    EXPECT_EQ(desktop->boxes[1].icon, desktop::MessageIcon::Exclamation);
    EXPECT_EQ(desktop->boxes[1].buttons, desktop::MessageButtons::YesNoCancel);
    // A null caption is shown as "Error".
    EXPECT_EQ(desktop->boxes[2].caption, "Error");
    EXPECT_EQ(desktop->boxes[2].icon, desktop::MessageIcon::Information);
    EXPECT_EQ(desktop->boxes[3].icon, desktop::MessageIcon::Stop);
    EXPECT_EQ(desktop->boxes[3].buttons, desktop::MessageButtons::Ok);
}

class Wvsprintf : public ::testing::Test {
protected:
    void SetUp() override { win16::testing::Reset(); }
    void TearDown() override { win16::testing::Reset(); }

    // Also checks on every call that the returned length leaves out the closing zero. The block
    // must match the pattern, since the widths are taken from the pattern alone.
    std::string format(const char* pattern, const ArgumentBlock& args) {
        char out[WVSPRINTF_LIMIT];
        const int length = wvsprintf(out, pattern, args.data());
        EXPECT_EQ(length, lstrlen(out));
        return out;
    }
};

TEST_F(Wvsprintf, TakesArgumentsWithTheir16BitWidths) {
    FarText name("Shell_NotifyIcon");
    EXPECT_EQ(format("_%s@%d", ArgumentBlock().farPointer(name).integer(8)), "_Shell_NotifyIcon@8");
    // The same word 0xFFFF reads as -1 under %d and as 65535 under %u.
    EXPECT_EQ(format("%d %d %u", ArgumentBlock().integer(-1).word(0xFFFF).word(0xFFFF)),
              "-1 -1 65535");
    // The l takes a doubleword: 70000 would not fit into a word.
    EXPECT_EQ(format("%ld|%lu|%lx", ArgumentBlock().dword(0xFFFFFFFF).dword(70000).dword(0xBEEF)),
              "-1|70000|beef");
    EXPECT_EQ(format("%x %X %#x %c", ArgumentBlock().word(0xab).word(0xab).word(0x1f).word('Z')),
              "ab AB 0x1f Z");
    // The sign counts towards the width, so -42 in %05d gets two zeros. The precision in %.3s cuts
    // the text to three characters.
    EXPECT_EQ(
        format("[%5d][%-5d][%05d][%.3s][%6s]",
               ArgumentBlock().integer(42).integer(42).integer(-42).farPointer(name).farPointer(
                   FarText("ab"))),
        "[   42][42   ][-0042][She][    ab]");
    // An unknown conversion loses its percent sign and takes no argument.
    EXPECT_EQ(format("100%% %q", ArgumentBlock()), "100% q");
}

TEST_F(Wvsprintf, WritesAtMost1023CharactersAndAZero) {
    FarText longText(std::string(2000, 'x'));
    char out[WVSPRINTF_LIMIT + 16];
    // The filler shows any write past the limit: the zero must land at 1023 and the # at 1024
    // survive.
    std::fill(std::begin(out), std::end(out), '#');
    const ArgumentBlock args = ArgumentBlock().farPointer(longText);
    EXPECT_EQ(wvsprintf(out, "%s", args.data()), 1023);
    EXPECT_EQ(out[1023], '\0');
    EXPECT_EQ(out[1024], '#');
}

TEST_F(Wvsprintf, ATextPastItsSegmentIsAnError) {
    // No closing zero, and the segment is exactly these four bytes, so the search for the end of
    // the text must leave it.
    char unended[4] = {'a', 'b', 'c', 'd'};
    const FarPtr pointer = AliasMemory(unended, sizeof unended);
    char out[WVSPRINTF_LIMIT];
    const ArgumentBlock args = ArgumentBlock().farPointer(pointer);
    EXPECT_THROW(wvsprintf(out, "%s", args.data()), Error);
    EXPECT_EQ(lstrlen(nullptr), 0);
}

}  // namespace
