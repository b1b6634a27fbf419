/*
 * Checks the block of global memory in which Bind32 keeps its bindings: how it grows, how an entry
 * is laid out, and what is left when memory runs out. Declare adds bindings and checks their
 * indexes. ExpectAllCallable then calls them all, which shows that the entries survived a growth
 * or a failed one. Both read the current count from Snapshot, so they can be used repeatedly
 * within a test.
 */
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "win16/GlobalMemory.h"
#include "win32/Libraries.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

class BindingTableTest : public BridgeFixture {
protected:
    // Declares `count` routines more, each expected to get the next index.
    static void Declare(int count) {
        for (int i = 0; i < count; ++i) {
            // The index is read before the call, as a successful declaration raises the count.
            const std::int16_t next = Snapshot().bindingCount;
            ASSERT_EQ(Bind32("Record", kTestLibrary, "i"), next);
        }
    }

    // Every binding in use still reaches its routine.
    static void ExpectAllCallable() {
        const std::int16_t count = Snapshot().bindingCount;
        // Only the calls made from here on are compared, so earlier ones in the same test do not
        // disturb the sum.
        const std::size_t before = win32::testing::RecordedCalls().size();
        for (std::int32_t binding = 0; binding < count; ++binding) {
            EXPECT_EQ(Invoke32(static_cast<DWORD>(binding), binding), 0x1234u);
        }
        EXPECT_EQ(win32::testing::RecordedCalls().size() - before, static_cast<std::size_t>(count));
    }
};

TEST_F(BindingTableTest, StartsWithTenEntriesAndGrowsByTen) {
    // There is no block until the first declaration asks for one.
    EXPECT_EQ(Snapshot().tableHandle, 0);
    Declare(10);
    const win16::HGLOBAL handle = Snapshot().tableHandle;
    EXPECT_EQ(win16::GlobalSize(handle), 200u);
    EXPECT_EQ(Snapshot().capacity, 10);

    // The eleventh entry no longer fits into 10 * 20 bytes. The block grows to 20 * 20 under the
    // same handle, so there is still one block and not an old and a new one.
    Declare(1);
    EXPECT_EQ(Snapshot().tableHandle, handle);
    EXPECT_EQ(win16::GlobalSize(handle), 400u);
    EXPECT_EQ(Snapshot().capacity, 20);
    EXPECT_EQ(win16::testing::GlobalBlockCount(), 1);
    ExpectAllCallable();
}

TEST_F(BindingTableTest, EntriesLieInTheBlockAsFiveLittleEndianFieldsOfTwentyBytes) {
    Declare(1);
    ASSERT_EQ(Bind32("Record", kTestLibrary, "wip"), 1);
    // Loading the library again gives the same module value as the binding holds, so it can be
    // compared with the entry.
    const DWORD module = win32::LoadLibrary32(kTestLibrary);
    const DWORD routine = win32::GetProcAddress32(module, "Record");
    ASSERT_NE(routine, 0u);

    std::vector<std::uint8_t> expected;
    // The order is module, routine, pointer mask, window mask and argument count. "wip" gives 1, 4
    // and 3 for the last three, and the 4 lies in memory as 04 00 00 00.
    for (const DWORD field : {module, routine, DWORD{1}, DWORD{4}, DWORD{3}}) {
        for (int shift = 0; shift < 32; shift += 8) {
            expected.push_back(static_cast<std::uint8_t>(field >> shift));
        }
    }
    // The binding has index 1, so its entry begins 20 bytes into the table.
    const std::uint8_t* entry = win16::Resolve(Snapshot().table + 20, 20);
    EXPECT_EQ(std::vector<std::uint8_t>(entry, entry + 20), expected);
}

struct AllocationFailure {
    const char* what;
    // 0 makes the first allocation fail. 10 fills the table exactly, so that the next declaration
    // has to grow it.
    int declaredBefore;
    void (*arrange)();
};

class BindingTableFailureTest : public BindingTableTest,
                                public ::testing::WithParamInterface<AllocationFailure> {};

TEST_P(BindingTableFailureTest, FailsTheDeclarationAndKeepsTheBindingsCallable) {
    const AllocationFailure& c = GetParam();
    Declare(c.declaredBefore);
    const BridgeSnapshot before = Snapshot();

    c.arrange();
    EXPECT_EQ(Bind32("Record", kTestLibrary, "i"), -2);
    EXPECT_TRUE(BindFailed());
    EXPECT_EQ(Snapshot().bindingCount, before.bindingCount);
    EXPECT_EQ(Snapshot().capacity, before.capacity);
    EXPECT_EQ(win16::testing::GlobalBlockCount(), c.declaredBefore == 0 ? 0 : 1);
    // The bindings made before hold one load each, and the failed declaration adds none.
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), c.declaredBefore);
    ExpectAllCallable();

    // Each hook fails one call only, so the same declaration now succeeds. It gets the index the
    // failed one would have had, and the table grows by ten.
    EXPECT_EQ(Bind32("Record", kTestLibrary, "i"), c.declaredBefore);
    EXPECT_EQ(Snapshot().capacity, before.capacity + 10);
    ExpectAllCallable();
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, BindingTableFailureTest,
    ::testing::Values(
        AllocationFailure{"FirstAlloc", 0, [] { win16::testing::FailNextGlobalAlloc(); }},
        AllocationFailure{"FirstLock", 0, [] { win16::testing::FailNextGlobalLock(); }},
        AllocationFailure{"GrowReAlloc", 10, [] { win16::testing::FailNextGlobalReAlloc(); }},
        AllocationFailure{"GrowLock", 10, [] { win16::testing::FailNextGlobalLock(); }}),
    NamedByWhat{});

// 1630 entries take 32600 bytes. Ten more would take 32800, which is above 32767, the largest
// signed 16-bit number, so the table is not grown again.
TEST_F(BindingTableTest, HoldsAtMost1630EntriesWithinSigned16BitSizes) {
    Declare(1630);
    EXPECT_EQ(win16::GlobalSize(Snapshot().tableHandle), 32600u);
    EXPECT_FALSE(BindFailed());

    EXPECT_EQ(Bind32("Record", kTestLibrary, "i"), -2);
    EXPECT_TRUE(BindFailed());
    EXPECT_EQ(Snapshot().capacity, 1630);
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), 1630);
    // The last and the first entry still reach their routine after the refused declaration.
    EXPECT_EQ(Invoke32(DWORD{5}, std::int32_t{1629}), 0x1234u);
    EXPECT_EQ(Invoke32(DWORD{5}, std::int32_t{0}), 0x1234u);
}

}  // namespace
}  // namespace tray::testing
