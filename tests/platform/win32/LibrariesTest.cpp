/*
 * Checks loading, lookup and calling of the emulated 32-bit libraries. A test loads a library for
 * a module number, looks up a routine's address in it and calls that address with a list of
 * DWORDs. Load counts, test libraries and recorded calls are state shared by the whole process, so
 * the fixture resets it on both sides of each test. Test libraries made of recording routines show
 * which arguments arrive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/Libraries.h"
#include "win32/Shell.h"
#include "win32/SixteenBitSide.h"
#include "win32/Testing.h"

namespace {

using win32::DWORD;

class Libraries32 : public ::testing::Test {
protected:
    void SetUp() override { win32::testing::Reset(); }
    void TearDown() override { win32::testing::Reset(); }
};

TEST_F(Libraries32, NamesIgnoreCaseAndDllAndCountEveryLoad) {
    const DWORD first = win32::LoadLibrary32("shell32");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(win32::LoadLibrary32("SHELL32.DLL"), first);
    EXPECT_EQ(win32::LoadLibrary32("Shell32.dll"), first);
    // Three spellings of one name share a single count, so the module needs three frees before the
    // fourth one fails.
    EXPECT_EQ(win32::testing::LoadCount("shell32"), 3);

    EXPECT_TRUE(win32::FreeLibrary32(first));
    EXPECT_TRUE(win32::FreeLibrary32(first));
    EXPECT_TRUE(win32::FreeLibrary32(first));
    EXPECT_EQ(win32::testing::LoadCount("shell32"), 0);
    EXPECT_FALSE(win32::FreeLibrary32(first)) << "a module that is not loaded cannot be freed";

    EXPECT_NE(win32::LoadLibrary32("kernel32"), win32::LoadLibrary32("user32"));
}

TEST_F(Libraries32, UnknownLibrariesAndRoutinesSetTheLastError) {
    const DWORD kernel = win32::LoadLibrary32("kernel32");
    // GetLastError is itself reached by address, and the same address is called after each failure
    // below to read the code that failure left.
    const DWORD getLastError = win32::GetProcAddress32(kernel, "GetLastError");
    ASSERT_NE(getLastError, 0u);
    EXPECT_EQ(win32::CallProc32(getLastError, {}), 0u);

    EXPECT_EQ(win32::LoadLibrary32("shel32"), 0u);
    EXPECT_EQ(win32::CallProc32(getLastError, {}), win32::ERROR_MOD_NOT_FOUND);
    // Only the case differs from the name found above. Library names ignore case, routine names do
    // not.
    EXPECT_EQ(win32::GetProcAddress32(kernel, "getlasterror"), 0u) << "routine names are exact";
    EXPECT_EQ(win32::CallProc32(getLastError, {}), win32::ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(win32::GetProcAddress32(0x1234, "GetLastError"), 0u);
}

// The bridge tries the plain name, the decorated one, and the name followed by "A"; only the
// third finds the shell's routine, as on Windows.
TEST_F(Libraries32, TheShellExportsOnlyItsNarrowAndWideNames) {
    const DWORD shell = win32::LoadLibrary32("shell32");
    EXPECT_EQ(win32::GetProcAddress32(shell, "Shell_NotifyIcon"), 0u);
    EXPECT_EQ(win32::GetProcAddress32(shell, "_Shell_NotifyIcon@8"), 0u);
    const DWORD narrow = win32::GetProcAddress32(shell, "Shell_NotifyIconA");
    const DWORD wide = win32::GetProcAddress32(shell, "Shell_NotifyIconW");
    EXPECT_NE(narrow, 0u);
    EXPECT_NE(wide, 0u);
    EXPECT_NE(narrow, wide);
    // GetCapture takes no text, so it is exported under its plain name without an A or W form.
    EXPECT_NE(win32::GetProcAddress32(win32::LoadLibrary32("user32"), "GetCapture"), 0u);
}

TEST_F(Libraries32, SystemLibrariesStayMappedWhenTheirCountDropsToZero) {
    struct SystemRoutine {
        const char* library;
        const char* routine;
    };
    for (const SystemRoutine& system :
         {SystemRoutine{"kernel32", "GetLastError"}, SystemRoutine{"user32", "GetCapture"},
          SystemRoutine{"shell32", "Shell_NotifyIconA"}}) {
        SCOPED_TRACE(system.library);
        const DWORD module = win32::LoadLibrary32(system.library);
        const DWORD routine = win32::GetProcAddress32(module, system.routine);
        ASSERT_NE(routine, 0u);
        EXPECT_TRUE(win32::FreeLibrary32(module));
        EXPECT_FALSE(win32::FreeLibrary32(module)) << "the count does not go below 0";
        EXPECT_EQ(win32::testing::LoadCount(system.library), 0);

        // At count 0 the lookup still gives the same address, so an address kept by a caller stays
        // usable after the last free.
        EXPECT_EQ(win32::GetProcAddress32(module, system.routine), routine);
        // One argument list serves all three routines, though the first two take none. For the
        // shell routine the 0 is a null record, which it answers with failure, so the call works
        // without a desktop installed.
        const DWORD args[] = {win32::NIM_ADD, 0};
        EXPECT_NO_THROW(win32::CallProc32(routine, args));
    }
}

TEST_F(Libraries32, RoutinesOfAnUnloadedTestLibraryAndOtherAddressesCannotBeCalled) {
    win32::testing::RegisterLibrary("probe", {{"Add", win32::testing::RecordingRoutine("Add", 1)}});
    const DWORD probe = win32::LoadLibrary32("probe");
    const DWORD add = win32::GetProcAddress32(probe, "Add");
    ASSERT_NE(add, 0u);
    // This brings the count from 1 to 0. Unlike a system library, a registered one is then gone:
    // lookup gives 0, and the address kept in add throws before the routine can record anything.
    win32::FreeLibrary32(probe);
    EXPECT_EQ(win32::GetProcAddress32(probe, "Add"), 0u);
    EXPECT_THROW(win32::CallProc32(add, {}), win32::Error);
    EXPECT_TRUE(win32::testing::RecordedCalls().empty());

    const DWORD getLastError =
        win32::GetProcAddress32(win32::LoadLibrary32("kernel32"), "GetLastError");
    // Only an exact routine address can be called. The tries are 4 and 0x10 bytes above a good
    // one, the same address with its low 16 bits cleared, and 0.
    EXPECT_THROW(win32::CallProc32(getLastError + 4, {}), win32::Error);
    EXPECT_THROW(win32::CallProc32(getLastError + 0x10, {}), win32::Error) << "past the last";
    EXPECT_THROW(win32::CallProc32(getLastError & 0xFFFF0000u, {}), win32::Error);
    EXPECT_THROW(win32::CallProc32(0, {}), win32::Error);
}

TEST_F(Libraries32, TestLibrariesRecordTheirArgumentsUntilReset) {
    win32::testing::RegisterLibrary("probe",
                                    {{"Add", win32::testing::RecordingRoutine("Add", 42)},
                                     {"_Sum@8", win32::testing::RecordingRoutine("_Sum@8", 7)}});
    const DWORD probe = win32::LoadLibrary32("PROBE.DLL");
    ASSERT_NE(probe, 0u);
    const DWORD add = win32::GetProcAddress32(probe, "Add");
    const DWORD sum = win32::GetProcAddress32(probe, "_Sum@8");
    const DWORD args[] = {1, 0xFFFFFFFF, 3};
    EXPECT_EQ(win32::CallProc32(add, args), 42u);
    // The "@8" is just part of the name here: the call passes no arguments, and it is recorded
    // with none.
    EXPECT_EQ(win32::CallProc32(sum, {}), 7u);

    const auto& calls = win32::testing::RecordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].routine, "Add");
    EXPECT_EQ(calls[0].args, (std::vector<DWORD>{1, 0xFFFFFFFF, 3}));
    EXPECT_EQ(calls[1].routine, "_Sum@8");
    EXPECT_TRUE(calls[1].args.empty());
    // "Probe" and "probe" are the same library name, and registering a name twice throws.
    EXPECT_THROW(win32::testing::RegisterLibrary("Probe", {}), win32::Error);

    win32::testing::Reset();
    EXPECT_EQ(win32::LoadLibrary32("probe"), 0u);
    EXPECT_TRUE(win32::testing::RecordedCalls().empty());
}

TEST_F(Libraries32, GetCaptureAnswersThe32BitHandleOfThe16BitCaptureWindow) {
    std::uint16_t capture = 0;
    win32::SixteenBitSide side;
    // The callback reads the local by reference, so changing capture later changes the answer.
    // That is also why the side is disconnected at the end, before the local goes away.
    side.captureWindow = [&capture] { return capture; };
    win32::ConnectSixteenBitSide(side);

    const DWORD getCapture = win32::GetProcAddress32(win32::LoadLibrary32("user32"), "GetCapture");
    EXPECT_EQ(win32::CallProc32(getCapture, {}), 0u) << "no capture, no handle";
    capture = 0x0123;
    // The 32-bit handle is the 16-bit one with 1 in the upper half: 0x0123 becomes 0x00010123. A
    // zero stays zero and does not become 0x00010000. The way back keeps the lower half, so it
    // takes both forms.
    EXPECT_EQ(win32::CallProc32(getCapture, {}), 0x00010123u);
    EXPECT_EQ(win32::Handle16Of(0x00010123u), 0x0123);
    EXPECT_EQ(win32::Handle16Of(0x00000123u), 0x0123);
    win32::ConnectSixteenBitSide({});
}

}  // namespace
