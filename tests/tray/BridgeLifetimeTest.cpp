#include "BridgeFixture.h"
#include "win16/Windows.h"

namespace tray::testing {
namespace {

using win16::testing::Thunk;

int loadsSeenByPreviousExitProc = -1;

void PreviousExitProc() {
    loadsSeenByPreviousExitProc = win32::testing::LoadCount(kTestLibrary);
}

class BridgeLifetimeTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        RegisterTestLibrary({}, "second");
        loadsSeenByPreviousExitProc = -1;
        vcl::ExitProc = &PreviousExitProc;
        StartBridge();
    }
};

TEST_F(BridgeLifetimeTest, StartUpPutsTheExitRoutineBeforeThePreviousOne) {
    EXPECT_EQ(vcl::ExitProc, &ExitBridge);
    vcl::RunExitChain();
    EXPECT_EQ(loadsSeenByPreviousExitProc, 0);
    EXPECT_EQ(vcl::ExitProc, nullptr);
}

TEST_F(BridgeLifetimeTest, ExitReleasesEveryLoadAndFreesTheTable) {
    ASSERT_EQ(Bind32("Record", kTestLibrary, "i"), 0);
    ASSERT_EQ(Bind32("Record", "second", "i"), 1);
    ASSERT_EQ(Bind32("Record", kTestLibrary, "p"), 2);
    ASSERT_EQ(win32::testing::LoadCount(kTestLibrary), 2);
    const int freesBefore = Thunks(Thunk::FreeLibrary32W);

    vcl::RunExitChain();
    EXPECT_EQ(loadsSeenByPreviousExitProc, 0) << "the bridge ran first";
    EXPECT_EQ(Thunks(Thunk::FreeLibrary32W) - freesBefore, 3);
    EXPECT_EQ(win32::testing::LoadCount("second"), 0);
    EXPECT_EQ(win16::testing::GlobalBlockCount(), 0);
    const BridgeSnapshot after = Snapshot();
    EXPECT_EQ(after.table, 0u);
    EXPECT_EQ(after.tableHandle, 0);
    EXPECT_EQ(after.bindingCount, 0);
    EXPECT_EQ(after.capacity, 0);
    EXPECT_TRUE(after.initialised);
}

TEST_F(BridgeLifetimeTest, ExitReleasesTheLibraryOfTheCaptureRoutine) {
    const win16::HWND window = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "w");
    ASSERT_EQ(binding, 0);
    Invoke32(DWORD{window}, binding);
    ASSERT_EQ(win32::testing::LoadCount("user32"), 1);

    vcl::RunExitChain();
    EXPECT_EQ(win32::testing::LoadCount("user32"), 0);
}

TEST_F(BridgeLifetimeTest, ExitWithNoBindingsCallsNoThunk) {
    vcl::RunExitChain();
    EXPECT_EQ(loadsSeenByPreviousExitProc, 0);
    for (const Thunk thunk : {Thunk::CallProc32W, Thunk::LoadLibraryEx32W, Thunk::GetProcAddress32W,
                              Thunk::FreeLibrary32W}) {
        EXPECT_EQ(Thunks(thunk), 0);
    }
}

}  // namespace
}  // namespace tray::testing
