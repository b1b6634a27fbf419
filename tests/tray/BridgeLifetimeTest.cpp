/*
 * Checks that the bridge, once started, gives back what it took when the exit chain runs: the
 * library loads held by the bindings go in reverse order, then the table is freed. SetUp places a
 * recording exit routine first and starts the bridge on top of it, so the chain has two links to
 * run. The tests note the platform's lists and counts just before the chain and compare only what
 * was added, because the first Bind32 has already loaded and released kernel32.
 */
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "win16/Windows.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

using win16::testing::Thunk;

// Starts at -1, which is no possible load count, so an expected 0 also proves that the routine
// ran.
int loadsSeenByPreviousExitProc = -1;

void PreviousExitProc() {
    loadsSeenByPreviousExitProc = win32::testing::LoadCount(kTestLibrary);
}

class BridgeLifetimeTest : public BridgeFixture {
protected:
    // The recording routine has to be in vcl::ExitProc before StartBridge, which remembers it as
    // the next link. The base SetUp comes first because it clears ExitProc and registers the first
    // library.
    void SetUp() override {
        BridgeFixture::SetUp();
        RegisterTestLibrary({}, "second");
        RegisterTestLibrary({}, "third");
        loadsSeenByPreviousExitProc = -1;
        vcl::ExitProc = &PreviousExitProc;
        StartBridge();
    }

    // The releases that followed the first `from`.
    static std::vector<std::string> ReleasesSince(std::size_t from) {
        // The list only grows during a test, so its earlier size marks where the new releases
        // begin.
        const std::vector<std::string>& all = win16::testing::Releases();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
};

TEST_F(BridgeLifetimeTest, StartUpPutsTheExitRoutineBeforeThePreviousOne) {
    EXPECT_EQ(vcl::ExitProc, &ExitBridge);
    vcl::RunExitChain();
    // Nothing is bound in this test, so 0 shows just that the earlier routine was reached.
    EXPECT_EQ(loadsSeenByPreviousExitProc, 0);
    EXPECT_EQ(vcl::ExitProc, nullptr);
}

// A library declared twice is released twice, since each entry holds a load of its own.
struct ExitCase {
    const char* what;
    std::vector<std::string> declared;  // the library of each entry, the first entry first
    std::vector<std::string> released;  // in the order of the releases
};

class BridgeExitTest : public BridgeLifetimeTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(BridgeExitTest, ReleasesTheEntriesFromTheLastToTheFirstAndFreesTheTable) {
    const ExitCase& c = GetParam();
    for (std::size_t i = 0; i < c.declared.size(); ++i) {
        // Numbers count up from 0 by declaration, even when the same routine of the same library
        // is declared again.
        ASSERT_EQ(Bind32("Record", c.declared[i].c_str(), "i"), static_cast<std::int32_t>(i));
    }
    const std::size_t releasesBefore = win16::testing::Releases().size();
    const int freesBefore = Thunks(Thunk::FreeLibrary32W);
    const int otherThunksBefore = Thunks(Thunk::CallProc32W) + Thunks(Thunk::LoadLibraryEx32W) +
                                  Thunks(Thunk::GetProcAddress32W);
    // Has to be read now: the exit routine clears the handle in the snapshot.
    const win16::HGLOBAL table = Snapshot().tableHandle;

    vcl::RunExitChain();
    EXPECT_EQ(loadsSeenByPreviousExitProc, 0) << "the bridge ran first";
    EXPECT_EQ(ReleasesSince(releasesBefore), c.released);
    EXPECT_EQ(Thunks(Thunk::FreeLibrary32W) - freesBefore, static_cast<int>(c.released.size()));
    EXPECT_EQ(Thunks(Thunk::CallProc32W) + Thunks(Thunk::LoadLibraryEx32W) +
                  Thunks(Thunk::GetProcAddress32W),
              otherThunksBefore);
    for (const std::string& library : c.declared) {
        EXPECT_EQ(win32::testing::LoadCount(library), 0) << library;
    }
    EXPECT_EQ(win16::testing::GlobalBlockCount(), 0);
    std::vector<win16::testing::FreedBlock> freed;
    // The table is allocated with the first binding, so without bindings no block may be freed at
    // all.
    if (!c.declared.empty()) {
        freed.push_back({table, 0});
    }
    EXPECT_EQ(win16::testing::FreedBlocks(), freed) << "the table is unlocked before it is freed";
    const BridgeSnapshot after = Snapshot();
    EXPECT_EQ(after.table, 0u);
    EXPECT_EQ(after.tableHandle, 0);
    EXPECT_EQ(after.bindingCount, 0);
    EXPECT_EQ(after.capacity, 0);
    // The thunks are looked up by the first Bind32, so without bindings the bridge was never
    // initialised.
    EXPECT_EQ(after.initialised, !c.declared.empty()) << "the exit routine keeps the thunks";
}

INSTANTIATE_TEST_SUITE_P(Bindings, BridgeExitTest,
                         ::testing::Values(ExitCase{"ThreeLibraries",
                                                    {kTestLibrary, "second", "third"},
                                                    {"third", "second", kTestLibrary}},
                                           ExitCase{"OneLibraryDeclaredTwice",
                                                    {kTestLibrary, kTestLibrary, "second"},
                                                    {"second", kTestLibrary, kTestLibrary}},
                                           ExitCase{"NoBindings", {}, {}}),
                         NamedByWhat{});

TEST_F(BridgeLifetimeTest, TheCaptureRoutineHoldsNoLoadForTheExitRoutineToRelease) {
    const win16::HWND window = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "w");
    ASSERT_EQ(binding, 0);
    Invoke32(DWORD{window}, binding);
    // Shows that the window was converted, which needs the capture routine from user32; otherwise
    // the missing release below would prove nothing.
    ASSERT_EQ(win32::testing::RecordedCalls().back().args.at(0), win32::Handle32Of(window));
    const std::size_t releasesBefore = win16::testing::Releases().size();

    vcl::RunExitChain();
    EXPECT_EQ(ReleasesSince(releasesBefore), std::vector<std::string>{kTestLibrary});
    EXPECT_EQ(win32::testing::LoadCount("user32"), 0);
}

}  // namespace
}  // namespace tray::testing
