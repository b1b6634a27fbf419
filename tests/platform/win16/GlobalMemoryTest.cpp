/*
 * Exercises 16-bit global memory, where a block is named by a handle, locked to get a far pointer,
 * and reached through Resolve, which throws Error unless the requested bytes lie within a live
 * segment. Further tests cover staged failures, aliases that give the caller's own memory a
 * selector, and far strings tied to an object. Blocks and staged failures outlive a single call,
 * so the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "win16/Error.h"
#include "win16/GlobalMemory.h"
#include "win16/Testing.h"

namespace {

using namespace win16;

class GlobalMemory16 : public ::testing::Test {
protected:
    void SetUp() override { win16::testing::Reset(); }
    void TearDown() override { win16::testing::Reset(); }
};

TEST_F(GlobalMemory16, ReAllocKeepsContentHandleAndSelector) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 200);
    ASSERT_NE(block, 0);
    EXPECT_EQ(GlobalSize(block), 200u);
    const FarPtr pointer = GlobalLock(block);
    ASSERT_NE(pointer, 0u);
    EXPECT_EQ(OffsetOf(pointer), 0);
    BYTE* bytes = Resolve(pointer, 200);
    for (int i = 0; i < 200; ++i) {
        bytes[i] = static_cast<BYTE>(i);
    }

    // False here is not a failure: it says that no lock is left.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalReAlloc(block, 400, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 400u);
    EXPECT_EQ(GlobalLock(block), pointer);
    // The far pointer stays the same, but the memory behind it may have moved, so the plain
    // pointer has to be resolved again.
    bytes = Resolve(pointer, 400);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(bytes[i], static_cast<BYTE>(i)) << i;
    }
    // The last added byte is zero although GMEM_ZEROINIT was not passed.
    EXPECT_EQ(bytes[399], 0);

    EXPECT_EQ(GlobalReAlloc(block, 100, GMEM_MOVEABLE), block);
    EXPECT_EQ(Resolve(pointer, 100)[99], 99);
    // Shrinking takes effect on the old pointer at once: 100 bytes resolve, 101 do not.
    EXPECT_THROW(Resolve(pointer, 101), Error);

    EXPECT_EQ(GlobalFree(block), 0);
    EXPECT_THROW(Resolve(pointer, 1), Error) << "a freed block's pointer is stale";
    // GlobalFree returns 0 on success and the handle itself on failure, so the second free of the
    // same block gives the handle back.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(block), 0u);
}

TEST_F(GlobalMemory16, SizesAreThoseOfOneSixteenBitSegment) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0x10001), 0);
    // 0x10000 bytes is what offsets 0 to 0xFFFF can reach, so one byte more is refused both here
    // and on reallocation.
    const HGLOBAL largest = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0x10000);
    ASSERT_NE(largest, 0);
    const FarPtr pointer = GlobalLock(largest);
    EXPECT_EQ(Resolve(pointer, 0x10000)[0xFFFF], 0);
    // Adding to a far pointer moves its offset; at 0xFFFF one byte still fits and a second would
    // leave the segment.
    EXPECT_EQ(Resolve(pointer + 0xFFFF, 1)[0], 0);
    EXPECT_THROW(Resolve(pointer + 0xFFFF, 2), Error);
    EXPECT_EQ(GlobalReAlloc(largest, 0x10001, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(largest), 0x10000u) << "a refused reallocation keeps the block";
}

TEST_F(GlobalMemory16, LocksOfMoveableBlocksCount) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    GlobalLock(block);
    GlobalLock(block);
    // Two locks were taken, so the first unlock reports one remaining and the second reports none.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
}

TEST_F(GlobalMemory16, InjectedFailuresHitOnlyTheNextCall) {
    win16::testing::FailNextGlobalAlloc();
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 200), 0);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 200);
    ASSERT_NE(block, 0);

    win16::testing::FailNextGlobalLock();
    EXPECT_EQ(GlobalLock(block), 0u);
    const FarPtr pointer = GlobalLock(block);
    EXPECT_NE(pointer, 0u);
    // A marker to show that the refused reallocation below leaves the contents alone as well as
    // the size.
    Resolve(pointer, 1)[0] = 0x5A;

    win16::testing::FailNextGlobalReAlloc();
    EXPECT_EQ(GlobalReAlloc(block, 400, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(block), 200u);
    EXPECT_EQ(Resolve(pointer, 1)[0], 0x5A);
    EXPECT_EQ(GlobalReAlloc(block, 400, GMEM_MOVEABLE), block);
    // The refused allocation left no block behind, and the reallocation made no second one.
    EXPECT_EQ(win16::testing::GlobalBlockCount(), 1);
}

TEST_F(GlobalMemory16, ResolveRejectsPointersOfNoSegment) {
    EXPECT_THROW(Resolve(0, 1), Error);
    EXPECT_THROW(Resolve(MakeFarPtr(0x1237, 0), 1), Error);
    EXPECT_THROW(Resolve(MakeFarPtr(0x0010, 0), 1), Error) << "not a selector";
}

TEST_F(GlobalMemory16, AliasesReachTheCallersMemory) {
    std::array<BYTE, 89> record{};
    const FarPtr alias = AliasMemory(record.data(), 89);
    Resolve(alias + 24, 65)[0] = 'T';
    EXPECT_EQ(record[24], 'T');
    // From offset 24 the 89 bytes leave 65, so 66 is one too many.
    EXPECT_THROW(Resolve(alias + 24, 66), Error);
    EXPECT_EQ(SegmentSize(SelectorOf(alias)), 89u);
    // Only the selector goes; the array still belongs to the test.
    FreeAlias(alias);
    EXPECT_THROW(Resolve(alias, 1), Error);
}

TEST_F(GlobalMemory16, FarTextsReadBackAndEndWithTheirObject) {
    FarPtr pointer = 0;
    {
        // The text owns its far memory, so the pointer copied out of it goes stale when this block
        // ends.
        FarText text("shell32");
        pointer = text;
        EXPECT_EQ(ReadFarString(pointer), "shell32");
        EXPECT_EQ(ReadFarString(pointer + 5), "32");
    }
    EXPECT_THROW(ReadFarString(pointer), Error);
    // A null far pointer reads as an empty text, while a stale one throws.
    EXPECT_EQ(ReadFarString(0), "");
}

}  // namespace
