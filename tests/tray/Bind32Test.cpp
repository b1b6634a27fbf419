/*
 * Checks what a declaration through Bind32 stores, what it returns and what it releases when it
 * fails. A successful call returns the next index from 0 and keeps one load of its library. A
 * failed one returns minus the number of letters minus one, sets BindFailed and takes no index.
 * The tests read the outcome from Snapshot and Binding, and count the calls to the 32-bit thunks,
 * where the one-time probe of kernel32 is always part of the sum.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "win16/GlobalMemory.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

using win16::testing::Thunk;

class Bind32Test : public BridgeFixture {};

// The letters and the masks they should give: a bit in pointerMask for each p, and one in
// windowMask for each w.
struct MaskCase {
    const char* what;
    std::string letters;
    win32::DWORD pointerMask;
    win32::DWORD windowMask;
};

class Bind32MaskTest : public Bind32Test, public ::testing::WithParamInterface<MaskCase> {};

// The last letter has bit 0. In "wip" the p is last and gives pointer mask 1, while the w is two
// places higher and gives window mask 4.
TEST_P(Bind32MaskTest, BuildsTheMasksWithTheFirstLetterHighest) {
    const MaskCase& c = GetParam();
    ASSERT_EQ(Bind32("Record", kTestLibrary, c.letters.c_str()), 0);
    EXPECT_FALSE(BindFailed());
    const auto binding = Binding(0);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->pointerMask, c.pointerMask);
    EXPECT_EQ(binding->windowMask, c.windowMask);
    EXPECT_EQ(binding->argumentCount, c.letters.size());
    // The handle and the address are only known to be other than 0; their values are up to the
    // test's 32-bit side.
    EXPECT_NE(binding->module, 0u);
    EXPECT_NE(binding->routine, 0u);
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), 1);
}

// 32 letters fill a mask: the first of them lands in bit 31, which is 0x80000000.
INSTANTIATE_TEST_SUITE_P(
    Letters, Bind32MaskTest,
    ::testing::Values(MaskCase{"NoLetters", "", 0, 0}, MaskCase{"ValueThenPointer", "ip", 1, 0},
                      MaskCase{"PointerThenWindow", "pw", 2, 1},
                      MaskCase{"WindowValuePointer", "wip", 1, 4},
                      MaskCase{"PointerFirstOf32", "p" + std::string(31, 'i'), 0x80000000u, 0},
                      MaskCase{"WindowFirstPointerLastOf32", "w" + std::string(30, 'i') + "p", 1,
                               0x80000000u}),
    NamedByWhat{});

struct RejectedLetters {
    const char* what;
    std::string letters;
    std::int32_t failure;
};

class Bind32RejectTest : public Bind32Test,
                         public ::testing::WithParamInterface<RejectedLetters> {};

TEST_P(Bind32RejectTest, FailsBeforeAnythingIsLoaded) {
    const RejectedLetters& c = GetParam();
    EXPECT_EQ(Bind32("Record", kTestLibrary, c.letters.c_str()), c.failure);
    EXPECT_TRUE(BindFailed());
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), 0);
    // With the probe as the only load, the test library was not even tried, which a load count of
    // 0 alone would not show.
    EXPECT_EQ(Thunks(Thunk::LoadLibraryEx32W), 1) << "only the probe of kernel32";
    EXPECT_EQ(Snapshot().bindingCount, 0);
    // The table grew before the letters were read, and stays grown.
    EXPECT_EQ(Snapshot().capacity, 10);
}

// The result follows the length of the string, not the place of the bad letter: "iP" and "ix" have
// two characters and give -3, "i p" has three and gives -4, and 33 letters give -34.
INSTANTIATE_TEST_SUITE_P(Letters, Bind32RejectTest,
                         ::testing::Values(RejectedLetters{"ThirtyThree", std::string(33, 'i'),
                                                           -34},
                                           RejectedLetters{"CapitalP", "iP", -3},
                                           RejectedLetters{"UnknownLetter", "ix", -3},
                                           RejectedLetters{"Blank", "i p", -4}),
                         NamedByWhat{});

// The failed load has no handle to give back, so a second release would be one too many.
TEST_F(Bind32Test, ALibraryThatDoesNotLoadLeavesNothingToRelease) {
    EXPECT_EQ(Bind32("Record", "nosuchlibrary", "i"), -2);
    EXPECT_TRUE(BindFailed());
    EXPECT_EQ(Thunks(Thunk::FreeLibrary32W), 1) << "only the probe of kernel32";
    EXPECT_EQ(Snapshot().bindingCount, 0);
}

TEST_F(Bind32Test, ARoutineUnderNoFormReleasesItsLibraryOnce) {
    EXPECT_EQ(Bind32("Missing", kTestLibrary, "ii"), -3);
    EXPECT_TRUE(BindFailed());
    // The three forms are the plain, the decorated and the narrow name. The probe has looked up an
    // address of its own before them.
    EXPECT_EQ(Thunks(Thunk::GetProcAddress32W), 1 + 3) << "the probe, then three forms";
    // One release is for the probe and one for the test library, which was loaded before the
    // routine was found missing.
    EXPECT_EQ(Thunks(Thunk::FreeLibrary32W), 1 + 1);
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), 0);
    EXPECT_EQ(Snapshot().bindingCount, 0);
}

TEST_F(Bind32Test, FindsTheThunksOnceAndReleasesTheProbedLibrary) {
    ASSERT_EQ(Bind32("Record", kTestLibrary, "i"), 0);
    ASSERT_EQ(Bind32("Record", kTestLibrary, "i"), 1);
    EXPECT_TRUE(Snapshot().initialised);
    // The probe is counted once although two declarations were made, so the second one used the
    // thunks already found.
    EXPECT_EQ(Thunks(Thunk::LoadLibraryEx32W), 1 + 2);
    EXPECT_EQ(win16::testing::ModuleLoadCount("KERNEL"), 0) << "the search released KERNEL";
    EXPECT_EQ(win32::testing::LoadCount("kernel32"), 0);
    EXPECT_EQ(win32::testing::LoadCount(kTestLibrary), 2) << "every entry holds a load";
}

TEST_F(Bind32Test, AFailedDeclarationLeavesBindFailedSetForTheRun) {
    EXPECT_EQ(Bind32("Missing", kTestLibrary, "ip"), -3);
    // The failed declaration took no index, so this one still gets 0. Its success does not clear
    // the flag.
    EXPECT_EQ(Bind32("Record", kTestLibrary, "ip"), 0);
    EXPECT_TRUE(BindFailed());
}

// Answers 0 in the thunk's place when it is asked for `name`, as a 32-bit side without it
// would: the name is the first argument of LoadLibraryEx32W, the second of GetProcAddress32W.
void Lacking(Thunk lookUp, const char* name) {
    // The watcher keeps the pointer, not a copy of the text, so the name has to outlive it; the
    // callers pass literals. It stays in place until WatchThunks is called again.
    win16::testing::WatchThunks(
        [lookUp, name](Thunk thunk, std::span<const DWORD> args) -> std::optional<DWORD> {
            // An empty optional lets the thunk answer by itself, so other thunks and other names
            // work as before.
            if (thunk != lookUp) {
                return std::nullopt;
            }
            const DWORD asked = thunk == Thunk::LoadLibraryEx32W ? args[0] : args[1];
            return win16::ReadFarString(asked) == name ? std::optional<DWORD>(0) : std::nullopt;
        });
}

// One way to make the search for the thunks fail, and how to undo it. The members are plain
// function pointers, so the lambdas in the table cannot capture anything.
struct MissingThunks {
    const char* what;
    void (*arrange)();
    void (*repair)();
    int probes;  // loads of kernel32 that the search tries
};

class Bind32ThunkTest : public Bind32Test, public ::testing::WithParamInterface<MissingThunks> {};

// The first call has to leave nothing behind: no table block, no load of KERNEL or kernel32, and
// no mark that the search is done. Such a mark would keep the second call from searching again.
TEST_P(Bind32ThunkTest, FailsSilentlyAndSearchesAgainNextTime) {
    GetParam().arrange();
    EXPECT_EQ(Bind32("Shell_NotifyIcon", "shell32", "ip"), -3);
    EXPECT_TRUE(BindFailed());
    EXPECT_FALSE(Snapshot().initialised);
    EXPECT_EQ(win16::testing::GlobalBlockCount(), 0);
    EXPECT_EQ(Thunks(Thunk::LoadLibraryEx32W), GetParam().probes);
    EXPECT_EQ(win16::testing::ModuleLoadCount("KERNEL"), 0) << "the search released KERNEL";
    EXPECT_EQ(win32::testing::LoadCount("kernel32"), 0);

    GetParam().repair();
    EXPECT_EQ(Bind32("Shell_NotifyIcon", "shell32", "ip"), 0);
    EXPECT_TRUE(Snapshot().initialised);
}

// The count is 0 where the search ends before it can load kernel32, and 1 where the load was at
// least tried, even if it was answered with 0. NoKernel needs no repair because its hook covers
// only the next load.
INSTANTIATE_TEST_SUITE_P(
    Kernel, Bind32ThunkTest,
    ::testing::Values(
        MissingThunks{"NoThunks", [] { win16::SetKernelThunks(win16::KernelThunks::Absent); },
                      [] { win16::SetKernelThunks(win16::KernelThunks::Present); }, 0},
        MissingThunks{"NoKernel", [] { win16::testing::FailNextLoadLibrary(2); }, [] {}, 0},
        MissingThunks{"NoCallProc32W", [] { win16::testing::HideKernelExport("CALLPROC32W"); },
                      [] { win16::testing::ShowKernelExports(); }, 1},
        MissingThunks{"NoKernel32ToProbe", [] { Lacking(Thunk::LoadLibraryEx32W, "kernel32"); },
                      [] { win16::testing::WatchThunks({}); }, 1},
        MissingThunks{"NoProbeAddress", [] { Lacking(Thunk::GetProcAddress32W, "GetLastError"); },
                      [] { win16::testing::WatchThunks({}); }, 1}),
    NamedByWhat{});

// The message is a plain value and the structure a pointer. The window handle is inside the
// structure and not an argument, so the window mask stays 0.
TEST_F(Bind32Test, DeclaresTheShellRoutineUnderItsNarrowName) {
    ASSERT_EQ(Bind32("Shell_NotifyIcon", "shell32", "ip"), 0);
    const auto binding = Binding(0);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->pointerMask, 1u);
    EXPECT_EQ(binding->windowMask, 0u);
    EXPECT_EQ(binding->argumentCount, 2u);
}

}  // namespace
}  // namespace tray::testing
