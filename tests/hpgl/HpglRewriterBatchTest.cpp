#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ReferenceRewrite.h"
#include "hpgl/HpglRewriter.h"

namespace hpgl {
namespace {

using test::Numbers;
using test::RewriteByBatch;
using test::RewriteByStep;

// Instructions, commas, numbers and bytes of every class, with now and then a long comma
// run, so that lists open, end and cross 1000 commas often and at every offset.
std::string RandomHpgl(std::mt19937& random, std::size_t length) {
    static const std::vector<std::string> tokens = {
        ",",  ",",    ",",    ",",    "12", "-3", "4567", "PD", "pa", "pR",  "PU",        "P", "p",
        "Pp", ";",    " ",    "\r\n", "\n", "\t", "@",    ":",  ".",  "+",   "?",         "[", "`",
        "{",  "\x7f", "\x80", "\xff", "S",  "d",  "A",    "r",  "U",  "SP1", "LBtext\x03"};
    std::uniform_int_distribution<std::size_t> pickToken(0, tokens.size() - 1);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> runLength(1, 2500);
    std::string text;
    while (text.size() < length) {
        const int k = kind(random);
        if (k == 0) {
            text += std::string(static_cast<std::size_t>(runLength(random)), ',');
        } else if (k < 3) {
            text += static_cast<char>(anyByte(random));
        } else {
            text += tokens[pickToken(random)];
        }
    }
    return text;
}

// Runs `input` through the batch entries in chunks of the given sizes (the rest of the
// input after them as one more chunk) and checks output, replaced commas and state after
// every chunk against one Step per byte.
void ExpectChunksMatchSteps(const std::string& input, const std::vector<std::size_t>& sizes) {
    HpglRewriter byStep;
    HpglRewriter finding;
    HpglRewriter joining;
    byStep.Start();
    finding.Start();
    joining.Start();
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    for (std::size_t next = 0; at < input.size(); ++next) {
        const std::size_t size =
            std::min(next < sizes.size() ? sizes[next] : input.size(), input.size() - at);
        const std::span<const char> chunk(input.data() + at, size);
        std::string expected;
        std::vector<std::size_t> expectedOffsets;
        for (std::size_t i = 0; i < size; ++i) {
            const std::string_view piece = byStep.Step(chunk[i]);
            if (piece.size() != 1) {
                expectedOffsets.push_back(i);
            }
            expected += piece;
        }
        offsets.assign(HpglRewriter::MaxReplacements(size), 0);
        offsets.resize(finding.FindReplacements(chunk, offsets.data()));
        ASSERT_EQ(offsets, expectedOffsets) << "chunk of " << size << " bytes at " << at;
        // Exactly the room promised, so that the sanitizers see a write past it.
        const auto copied = std::make_unique<char[]>(HpglRewriter::MaxOutput(size));
        const std::size_t length = HpglRewriter::ReplaceInto(chunk, offsets, copied.get());
        ASSERT_TRUE(std::string(copied.get(), length) == expected)
            << "chunk of " << size << " bytes at " << at << " replaced into a copy";
        ASSERT_EQ(finding.state(), byStep.state()) << "after chunk at " << at;
        // Outside a list the count is left over from the last one, and no longer matters.
        if (byStep.state() == HpglRewriter::State::InList) {
            ASSERT_EQ(finding.commaCount(), byStep.commaCount()) << "after chunk at " << at;
        }

        // Again exactly the room promised, before the chunk this time.
        const std::size_t room = HpglRewriter::AheadRoom(size);
        const auto buffer = std::make_unique<char[]>(room + size);
        std::copy(chunk.begin(), chunk.end(), buffer.get() + room);
        const HpglRewriter::Ahead ahead = HpglRewriter::RewriteAhead({buffer.get() + room, size});
        std::vector<std::size_t> joined(HpglRewriter::MaxReplacements(size));
        joined.resize(joining.Join(ahead, joined.data()));
        const std::span<char> output = HpglRewriter::Output(ahead, joined);
        ASSERT_TRUE(std::string(output.data(), output.size()) == expected)
            << "chunk of " << size << " bytes at " << at << " rewritten ahead from "
            << ahead.aheadFrom;
        ASSERT_EQ(joined.size() + ahead.found, expectedOffsets.size());
        ASSERT_EQ(joining.state(), byStep.state()) << "after chunk at " << at << " joined";
        if (byStep.state() == HpglRewriter::State::InList) {
            ASSERT_EQ(joining.commaCount(), byStep.commaCount()) << "after chunk at " << at;
        }
        at += size;
    }
}

void ExpectBatchMatchesSteps(const std::string& input, std::mt19937& random) {
    std::uniform_int_distribution<int> chunkKind(0, 9);
    std::uniform_int_distribution<std::size_t> small(0, 200);
    std::uniform_int_distribution<std::size_t> large(200, 5000);
    std::vector<std::size_t> sizes;
    for (std::size_t total = 0; total < input.size(); total += sizes.back()) {
        sizes.push_back(chunkKind(random) < 8 ? small(random) : large(random));
    }
    ExpectChunksMatchSteps(input, sizes);
}

// The batch tests run twice: on the rewriter as shipped, which takes 32-byte vectors where the
// processor has AVX2, and on its build without them, which takes the 16-byte path.
TEST(HpglRewriterBatch, MatchesStepOnRandomInputsAndSplits) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        ExpectBatchMatchesSteps(RandomHpgl(random, 20000), random);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Each event that moves the state, placed at every offset of a few blocks behind a list that
// is one comma short of a replacement, or behind no list at all, with the input whole or cut
// just before, inside or after the event. The bytes behind it show the state it left.
TEST(HpglRewriterBatch, MatchesStepWithEventsAtEveryOffsetOfABlock) {
    const std::vector<std::string> events = {",", ";", "PD",   "pa",   "PPR", "PU", "P",
                                             "X", "@", "\xe9", "\r\n", "PD,", ",PR"};
    const std::string openList = "PD" + std::string(999, ',');
    const std::vector<std::string> before = {openList, openList + ";"};
    const std::string after = std::string(1001, ',') + "5;pr" + Numbers(1, 30);
    constexpr std::size_t kBlock = 64;
    for (const std::string& lead : before) {
        for (const std::string& event : events) {
            for (std::size_t filler = 0; filler < 3 * kBlock; ++filler) {
                const std::string input = lead + std::string(filler, '7') + event + after;
                const std::size_t offset = lead.size() + filler;
                for (const std::size_t cut : {offset - 1, offset, offset + 1, input.size()}) {
                    SCOPED_TRACE(testing::Message()
                                 << "event \"" << event << "\" at " << offset << " after "
                                 << lead.size() << " bytes, cut at " << cut);
                    ExpectChunksMatchSteps(input, {cut});
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

TEST(HpglRewriter, RandomOutputRewritesToItself) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const std::string once = RewriteByStep(RandomHpgl(random, 50000));
        EXPECT_EQ(RewriteByStep(once), once) << "seed " << seed;
    }
}

TEST(HpglRewriterBatch, MatchesStepWhenSplitAroundTheThousandthComma) {
    const std::string input = "PD" + std::string(2100, ',') + "5;pD" + Numbers(1, 1500);
    const std::string expected = RewriteByStep(input);
    for (std::size_t split = 900; split <= 2200; ++split) {
        HpglRewriter rewriter;
        rewriter.Start();
        std::string output = RewriteByBatch(rewriter, std::string_view(input).substr(0, split));
        output += RewriteByBatch(rewriter, std::string_view(input).substr(split));
        ASSERT_TRUE(output == expected) << "split at " << split;
    }
}

// The densest case: a list one comma short of a replacement, followed by nothing but commas.
TEST(HpglRewriterBatch, ReplacementsStayWithinTheirBound) {
    const std::string commas(3001, ',');
    for (std::size_t size = 1; size <= commas.size(); ++size) {
        HpglRewriter rewriter;
        rewriter.Start();
        RewriteByBatch(rewriter, "PD" + std::string(999, ','));
        std::vector<std::size_t> offsets(HpglRewriter::MaxReplacements(size));
        const std::size_t found = rewriter.FindReplacements({commas.data(), size}, offsets.data());
        ASSERT_EQ(found, 1 + (size - 1) / 1000) << size << " commas";
        EXPECT_EQ(offsets[found - 1], (found - 1) * 1000) << size << " commas";
    }
}

TEST(HpglRewriterBatch, OnlyReplacementsGrowTheOutput) {
    std::string input = "PD" + std::string(4000, ',');
    HpglRewriter rewriter;
    rewriter.Start();
    EXPECT_EQ(RewriteByBatch(rewriter, input).size(), input.size() + 4 * 3);
    EXPECT_EQ(RewriteByBatch(rewriter, ""), "");
    EXPECT_EQ(rewriter.commaCount(), 0);
}

}  // namespace
}  // namespace hpgl
