/*
 * Checks the comma-cutting rule of HpglRewriter one byte at a time. PD, PA or PR in either letter
 * case opens a list, and the 1000th comma in it gives way to PUPD, after which the count restarts.
 * A table of input and expected output drives two parameterized tests, one for the rewrite and one
 * for running the result through again. The remaining tests call Step directly to watch state and
 * count, sweep byte values as list separators, and show that Start drops whatever an earlier input
 * left pending.
 */
#include "hpgl/HpglRewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReferenceRewrite.h"

namespace hpgl {
namespace {

using test::Numbers;
using test::RewriteByStep;

// These pin the size and numeric values of State and the width of the count, so reordering the
// enumerators or changing either type stops the build. Two bytes are ample for a count that
// returns to 0 at the 1000th comma.
static_assert(sizeof(HpglRewriter::State) == 1);
static_assert(static_cast<int>(HpglRewriter::State::Idle) == 0);
static_assert(static_cast<int>(HpglRewriter::State::AfterP) == 1);
static_assert(static_cast<int>(HpglRewriter::State::InList) == 2);
static_assert(sizeof(HpglRewriter{}.commaCount()) == 2);

struct Example {
    // Becomes part of the test's name, so it must be unique within the table and hold only letters
    // and digits.
    std::string name;
    std::string input;
    std::string expected;
};

// Numbers joined by commas carry one comma fewer than there are numbers: 1 to 2001 has 2000, so
// the 1000th and 2000th are replaced, while 1 to 2002 has 2001 and keeps its last. In "PAD" the D
// ends the list that PA opened and, with no P right before it, opens none.
std::vector<Example> Examples() {
    const std::string pupd = "PUPD";
    return {
        {"ShortListAndPenUp", "PD10,20,30,40;PU;", "PD10,20,30,40;PU;"},
        {"ThousandCommasReplaceTheLast", "PD" + Numbers(1, 1001) + ";",
         "PD" + Numbers(1, 1000) + pupd + "1001;"},
        {"CountRestartsAfterEachReplacement", "PD" + Numbers(1, 2001),
         "PD" + Numbers(1, 1000) + pupd + Numbers(1001, 2000) + pupd + "2001"},
        {"TwoThousandAndOneCommasKeepTheLast", "PD" + Numbers(1, 2002),
         "PD" + Numbers(1, 1000) + pupd + Numbers(1001, 2000) + pupd + "2001,2002"},
        {"NineHundredNinetyNineCommasStay", "PD" + Numbers(1, 1000), "PD" + Numbers(1, 1000)},
        {"LowerCaseOpensListsAndKeepsItsCase", "pd1,2;pu", "pd1,2;pu"},
        {"ReplacementIsUpperCaseInLowerCaseList", "pd" + Numbers(1, 1001),
         "pd" + Numbers(1, 1000) + pupd + "1001"},
        {"PlotAbsoluteAndRelativeAreCutToo", "PA" + Numbers(1, 1001) + ";PR" + Numbers(1, 1001),
         "PA" + Numbers(1, 1000) + pupd + "1001;PR" + Numbers(1, 1000) + pupd + "1001"},
        {"PAfterPStaysACandidate", "PPD1,2", "PPD1,2"},
        {"PAfterPOpensTheListAtD", "PPD" + Numbers(1, 1001),
         "PPD" + Numbers(1, 1000) + pupd + "1001"},
        {"LetterEndingAListOpensNone", "PAD1,2", "PAD1,2"},
        {"CommasAfterAListEndingDAreNotCounted", "PAD" + Numbers(1, 1001),
         "PAD" + Numbers(1, 1001)},
        {"TwoListsInARow", "PD1,2PR3,4", "PD1,2PR3,4"},
        {"TwoListsAreCountedApart", "PD" + Numbers(1, 601) + "PR" + Numbers(1, 601),
         "PD" + Numbers(1, 601) + "PR" + Numbers(1, 601)},
        {"TwoSeparatePenDownListsOf600", "PD" + Numbers(1, 601) + ";PD" + Numbers(1, 601),
         "PD" + Numbers(1, 601) + ";PD" + Numbers(1, 601)},
        {"BlanksAndLineEndsDoNotEndAList", "PD1, 2 \r\n3,4;", "PD1, 2 \r\n3,4;"},
        {"ListRunsOnAcrossLineEnds", "PD" + Numbers(1, 999) + " \r\n,\t1000,1001",
         "PD" + Numbers(1, 999) + " \r\n,\t1000" + pupd + "1001"},
        {"PFollowedByDigitFallsBack", "SP1PA5,5", "SP1PA5,5"},
        {"ListAfterSelectPenIsCounted", "SP1PA" + Numbers(1, 1001),
         "SP1PA" + Numbers(1, 1000) + pupd + "1001"},
        {"SelectPenOpensNoList", "SP1" + Numbers(1, 1001), "SP1" + Numbers(1, 1001)},
        {"PenUpListIsNeverCut", "PU" + Numbers(1, 3001), "PU" + Numbers(1, 3001)},
        {"EmptyInput", "", ""},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Example.
// Printing the name alone keeps inputs of thousands of characters out of the parameter's
// description.
void PrintTo(const Example& example, std::ostream* out) {
    *out << example.name;
}

class WorkedExample : public testing::TestWithParam<Example> {};

TEST_P(WorkedExample, RewritesAsExpected) {
    EXPECT_EQ(RewriteByStep(GetParam().input), GetParam().expected);
}

// Holds because the PD in an inserted PUPD opens a fresh list at count 0, leaving at most 999
// commas before the next PUPD.
TEST_P(WorkedExample, OutputRewritesToItself) {
    EXPECT_EQ(RewriteByStep(GetParam().expected), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(HpglRewriter, WorkedExample, testing::ValuesIn(Examples()),
                         [](const testing::TestParamInfo<Example>& example) {
                             return example.param.name;
                         });

TEST(HpglRewriter, CountsCommasUpToTheReplacement) {
    HpglRewriter rewriter;
    rewriter.Start();
    for (const char c : "PD" + Numbers(1, 1000)) {
        rewriter.Step(c);
    }
    // 1000 numbers hold 999 commas, the highest count a list reaches; the next comma is the one
    // replaced.
    EXPECT_EQ(rewriter.state(), HpglRewriter::State::InList);
    EXPECT_EQ(rewriter.commaCount(), 999);
    EXPECT_EQ(rewriter.Step(','), "PUPD");
    EXPECT_EQ(rewriter.commaCount(), 0);
    EXPECT_EQ(rewriter.Step(','), ",");
    EXPECT_EQ(rewriter.commaCount(), 1);
}

// Puts `separator` after the 500th of 1001 numbers: the 1000th comma is replaced only when
// the separator leaves the list open.
TEST(HpglRewriter, OnlySemicolonAndValuesAboveAtEndAList) {
    for (int value = 0; value < 256; ++value) {
        // A comma as separator would itself be counted and move the replacement one number
        // earlier, so the expected text below would not fit.
        if (value == ',') {
            continue;
        }
        const char separator = static_cast<char>(value);
        const std::string input = "PD" + Numbers(1, 500) + separator + "," + Numbers(501, 1001);
        // Compared as int, so bytes from 0x80 up count as above '@' even where char is signed.
        const bool endsList = value == ';' || value >= 'A';
        const std::string expected =
            endsList ? input
                     : "PD" + Numbers(1, 500) + separator + "," + Numbers(501, 1000) + "PUPD1001";
        EXPECT_EQ(RewriteByStep(input), expected) << "byte value " << value;
    }
}

// D, A and R all occur here, each without a P before it, so no list opens although every round
// adds 255 runs of 60 commas or so, far beyond 1000.
TEST(HpglRewriter, WithoutAnyPEveryByteComesThrough) {
    std::string input;
    for (int round = 0; round < 20; ++round) {
        for (int value = 0; value < 256; ++value) {
            if (value != 'P' && value != 'p') {
                input += static_cast<char>(value);
                input += std::string(60, ',');
            }
        }
    }
    EXPECT_EQ(RewriteByStep(input), input);
}

TEST(HpglRewriter, StartForgetsAnOpenList) {
    HpglRewriter rewriter;
    rewriter.Start();
    for (const char c : "PD" + Numbers(1, 1000)) {
        rewriter.Step(c);
    }
    // The open list stands at 999 commas, so without this second Start the next comma would come
    // back as PUPD.
    rewriter.Start();
    EXPECT_EQ(rewriter.state(), HpglRewriter::State::Idle);
    EXPECT_EQ(rewriter.Step(','), ",");
}

TEST(HpglRewriter, StartForgetsAPendingP) {
    HpglRewriter rewriter;
    rewriter.Start();
    rewriter.Step('P');
    // If the pending P survived, the D below would open a list and the 1000th comma, before 1001,
    // would be replaced.
    rewriter.Start();
    std::string output;
    for (const char c : "D" + Numbers(1, 1001)) {
        output += rewriter.Step(c);
    }
    EXPECT_EQ(output, "D" + Numbers(1, 1001));
}

}  // namespace
}  // namespace hpgl
