/*
 * Drives the 16-bit KERNEL exports that let 16-bit code load and call 32-bit routines. A test gets
 * an export's address by name and calls it with plain DWORDs; text and records travel as far
 * pointers, which CALLPROC32W turns into flat addresses where its mask says so. Most tests follow
 * the order load, look up, call, and then read counters, logs or recorded arguments. Both sides
 * keep state between calls, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "printing/SystemPrinters.h"
#include "testsupport/FakeDesktop.h"
#include "testsupport/FakePrinters.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"
#include "win16/Modules.h"
#include "win16/Resources.h"
#include "win16/Testing.h"
#include "win16/Windows.h"
#include "win32/SixteenBitSide.h"
#include "win32/Testing.h"

namespace {

using namespace win16;
using win16::testing::Thunk;

class Thunks : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        win32::testing::Reset();
    }
    void TearDown() override {
        win16::testing::Reset();
        win32::testing::Reset();
        // The tray test installs printers and leaves their removal to this line.
        printing::uninstallSystemPrinters();
    }

    // Loads and frees KERNEL within the call, so that the load count ends where it began. The
    // address is used after that release. The check is an EXPECT because an ASSERT cannot stand in
    // a function that returns a value.
    FARPROC kernelExport(const char* name) {
        const HINSTANCE kernel = LoadLibrary("KERNEL");
        EXPECT_GE(kernel, HINSTANCE_ERROR);
        const FARPROC address = GetProcAddress(kernel, name);
        FreeLibrary(kernel);
        return address;
    }

    DWORD call(const char* thunk, std::vector<DWORD> args) {
        return CallFarProc(kernelExport(thunk), args);
    }

    // The temporary FarText lives until the whole expression ends, so the name is still there
    // while the thunk reads it.
    DWORD load32(const char* name) { return call("LOADLIBRARYEX32W", {FarText(name), 0, 0}); }
    DWORD proc32(DWORD module, const char* name) {
        return call("GETPROCADDRESS32W", {module, FarText(name)});
    }
};

TEST_F(Thunks, KernelExportsTheFourThunksUnderAnyCase) {
    const HINSTANCE kernel = LoadLibrary("kernel");
    ASSERT_GE(kernel, HINSTANCE_ERROR);
    EXPECT_EQ(LoadLibrary("KERNEL.EXE"), kernel);
    // Both spellings raise the same count, so two FreeLibrary calls are needed below to bring it
    // to 0.
    EXPECT_EQ(win16::testing::ModuleLoadCount("KERNEL"), 2);
    for (const char* name :
         {"CALLPROC32W", "LOADLIBRARYEX32W", "GETPROCADDRESS32W", "FREELIBRARY32W"}) {
        EXPECT_NE(GetProcAddress(kernel, name), 0u) << name;
    }
    EXPECT_EQ(GetProcAddress(kernel, "CallProc32W"), GetProcAddress(kernel, "CALLPROC32W"));
    EXPECT_EQ(GetProcAddress(kernel, "CALLPROC32"), 0u);
    FreeLibrary(kernel);
    FreeLibrary(kernel);
    EXPECT_EQ(win16::testing::ModuleLoadCount("KERNEL"), 0);
    // A result below HINSTANCE_ERROR (32) is an error code, not a handle; 2 means that the file
    // was not found.
    EXPECT_EQ(LoadLibrary("NOSUCH.DLL"), 2);
}

TEST_F(Thunks, WithoutThunksKernelLacksAllFourAsWindows31Did) {
    win16::SetKernelThunks(win16::KernelThunks::Absent);
    for (const char* name :
         {"CALLPROC32W", "LOADLIBRARYEX32W", "GETPROCADDRESS32W", "FREELIBRARY32W"}) {
        EXPECT_EQ(kernelExport(name), 0u) << name;
    }
    win16::SetKernelThunks(win16::KernelThunks::Present);
    EXPECT_NE(kernelExport("CALLPROC32W"), 0u);
}

TEST_F(Thunks, InjectedLoadFailuresReturnTheirCode) {
    win16::testing::FailNextLoadLibrary(21);
    // The injected code is used up by one load: the first answers 21, the next succeeds.
    EXPECT_EQ(LoadLibrary("KERNEL"), 21);
    EXPECT_GE(LoadLibrary("KERNEL"), HINSTANCE_ERROR);
}

TEST_F(Thunks, LoadAndLookUpAndFree32BitRoutinesAndCountTheCalls) {
    const DWORD kernel32 = load32("kernel32");
    ASSERT_NE(kernel32, 0u);
    EXPECT_EQ(win32::testing::LoadCount("kernel32"), 1);
    EXPECT_NE(proc32(kernel32, "GetLastError"), 0u);
    // Unlike KERNEL's exports above, 32-bit names are matched with regard to case.
    EXPECT_EQ(proc32(kernel32, "GETLASTERROR"), 0u);
    EXPECT_EQ(load32("nosuch"), 0u);
    EXPECT_EQ(call("FREELIBRARY32W", {kernel32}), 1u);
    // The first release took the count from 1 to 0, so this one has nothing to release and answers
    // 0.
    EXPECT_EQ(call("FREELIBRARY32W", {kernel32}), 0u);
    EXPECT_EQ(win32::testing::LoadCount("kernel32"), 0);

    // Failed calls count too: each of these three thunks was called once with success and once
    // without.
    EXPECT_EQ(win16::testing::ThunkCalls(Thunk::LoadLibraryEx32W), 2);
    EXPECT_EQ(win16::testing::ThunkCalls(Thunk::GetProcAddress32W), 2);
    EXPECT_EQ(win16::testing::ThunkCalls(Thunk::FreeLibrary32W), 2);
    EXPECT_EQ(win16::testing::ThunkCalls(Thunk::CallProc32W), 0);
}

TEST_F(Thunks, ReleasesThroughFreeLibrary32WAreLoggedInTheirOrderUntilReset) {
    win32::testing::RegisterLibrary("probe", {});
    const DWORD probe = load32("Probe.dll");
    const DWORD user = load32("user32");
    // Raises the count of user32 to 2, so that both of its releases below move a count and are
    // logged.
    load32("USER32");

    call("FREELIBRARY32W", {user});
    call("FREELIBRARY32W", {probe});
    call("FREELIBRARY32W", {user});
    EXPECT_EQ(call("FREELIBRARY32W", {probe}), 0u);
    EXPECT_EQ(call("FREELIBRARY32W", {0x1234}), 0u);
    // Five releases were asked for and three are logged: probe's second and the unknown handle
    // 0x1234 moved nothing. The log holds the registered name, "probe", not "Probe.dll" as it was
    // loaded.
    EXPECT_EQ(win16::testing::Releases(), (std::vector<std::string>{"user32", "probe", "user32"}))
        << "only releases that moved a count";

    win16::testing::Reset();
    EXPECT_TRUE(win16::testing::Releases().empty());
}

// Bit 0 of the mask stands for the last argument: mask 0b101 of three arguments converts
// the first and the third.
TEST_F(Thunks, CallProc32WTurnsTheMaskedFarPointersIntoFlatAddresses) {
    win32::testing::RegisterLibrary("probe",
                                    {{"Take3", win32::testing::RecordingRoutine("Take3", 99)}});
    const DWORD probe = load32("probe");
    const DWORD take3 = proc32(probe, "Take3");
    // Named rather than temporary, because the far pointer is compared and the flat addresses are
    // resolved after the calls.
    FarText first("first");
    FarText third("third");

    // The routine's own arguments come first, then its address, the mask and the argument count.
    // Here bits 2 and 0 convert first and third, and the clear bit 1 leaves 0x12345678 alone.
    EXPECT_EQ(call("CALLPROC32W", {first, 0x12345678, third, take3, 0b101, 3}), 99u);
    EXPECT_EQ(call("CALLPROC32W", {first, 0x12345678, 0, take3, 0b001, 3}), 99u);
    ASSERT_EQ(win32::testing::RecordedCalls().size(), 2u);
    const auto& args = win32::testing::RecordedCalls()[0].args;
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], 0x12345678u);
    EXPECT_NE(args[0], first.pointer());
    // Six bytes are five letters and the closing null.
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(win32::ResolveFlat(args[0], 6)), "first"),
              0);
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(win32::ResolveFlat(args[2], 6)), "third"),
              0);
    // Mask 0b001 names only the last argument, which is null, so first arrives as the far pointer
    // it was.
    EXPECT_EQ(win32::testing::RecordedCalls()[1].args, (std::vector<DWORD>{first, 0x12345678, 0}))
        << "unmasked values pass untouched; a null pointer stays null";
    EXPECT_EQ(win16::testing::ThunkCalls(Thunk::CallProc32W), 2);
}

TEST_F(Thunks, AFlatAddressReachesTheSegmentForReadingAndWriting) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 32);
    const FarPtr pointer = GlobalLock(block);
    win32::testing::RegisterLibrary("probe", {{"Fill", [](std::span<const DWORD> args) {
                                                   std::memset(win32::ResolveFlat(args[0], 32),
                                                               0xAB, 32);
                                                   return DWORD{1};
                                               }}});
    const DWORD fill = proc32(load32("probe"), "Fill");
    EXPECT_EQ(call("CALLPROC32W", {pointer, fill, 1, 1}), 1u);
    // Offset 31 is the block's last byte, so the routine filled the segment itself and not a copy.
    EXPECT_EQ(Resolve(pointer, 32)[31], 0xAB);

    std::vector<DWORD> flat;
    // Only the 32-bit side is reset, so the block keeps its bytes while probe is registered with
    // another routine.
    win32::testing::Reset();
    win32::testing::RegisterLibrary("probe", {{"Keep", [&flat](std::span<const DWORD> args) {
                                                   // The span only views the arguments, so they are
                                                   // copied for use after the call.
                                                   flat.assign(args.begin(), args.end());
                                                   return DWORD{0};
                                               }}});
    call("CALLPROC32W", {pointer + 31, proc32(load32("probe"), "Keep"), 1, 1});
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(win32::ResolveFlat(flat[0], 1)[0], 0xAB);
    // The address points at offset 31 of 32: one byte fits, two would reach offset 32.
    EXPECT_THROW(win32::ResolveFlat(flat[0], 2), win32::Error) << "the segment ends there";
    GlobalFree(block);
    // Freeing the block also ends the flat addresses made from it.
    EXPECT_THROW(win32::ResolveFlat(flat[0], 1), win32::Error);
}

TEST_F(Thunks, CallProc32WRejectsAWrongCountAndABadPointer) {
    win32::testing::RegisterLibrary("probe", {{"Any", win32::testing::RecordingRoutine("Any", 0)}});
    const DWORD any = proc32(load32("probe"), "Any");
    // The count says 3, but only two values stand before the address.
    EXPECT_THROW(call("CALLPROC32W", {1, 2, any, 0, 3}), Error);
    // Two values cannot hold the address, mask and count that every call needs.
    EXPECT_THROW(call("CALLPROC32W", {any, 0}), Error);
    EXPECT_THROW(call("CALLPROC32W", {MakeFarPtr(0x0FFF, 0), any, 1, 1}), Error);
    // All three calls threw before the routine was entered.
    EXPECT_TRUE(win32::testing::RecordedCalls().empty());
}

TEST_F(Thunks, GetCaptureOfUser32AnswersThe32BitHandleOfThe16BitCapture) {
    const HWND window = CreateWindow([](HWND, UINT, WPARAM, LPARAM) { return 0; });
    const DWORD getCapture = proc32(load32("user32"), "GetCapture");
    EXPECT_EQ(call("CALLPROC32W", {getCapture, 0, 0}), 0u);
    SetCapture(window);
    // The 32-bit handle is the 16-bit one with 1 in its high word: 0x0040 would become 0x00010040.
    EXPECT_EQ(call("CALLPROC32W", {getCapture, 0, 0}), 0x00010000u | window);
}

TEST_F(Thunks, TheTrayReachedThroughTheThunksPostsToThe16BitWindow) {
    testsupport::InstalledFakeDesktop desktop;
    InstallResources({{"MAINICON", {desktop::Image{"", 1, 1, {0xFF0000FF}}}}});
    std::vector<std::pair<WPARAM, LPARAM>> callbacks;
    const HWND window = CreateWindow([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_USER + 100) {
            callbacks.emplace_back(wParam, lParam);
        }
        return 0;
    });
    // Starts zeroed, so the icon's id at offset 8, which is never written, is the 0 expected
    // below.
    std::array<BYTE, 89> record{};
    const auto put = [&record](std::size_t offset, DWORD value) {
        std::memcpy(record.data() + offset, &value, 4);
    };
    put(0, 89);
    put(4, window);
    // Flags 1, 2 and 4 together: the message, the icon and the tip are all valid.
    put(12, 7);
    put(16, WM_USER + 100);
    put(20, LoadIcon(ProgramInstance(), "MAINICON"));
    // Fifteen bytes are the fourteen characters and the closing null.
    std::memcpy(record.data() + 24, "Change printer", 15);
    const FarPtr data = AliasMemory(record.data(), 89);

    const DWORD notify = proc32(load32("shell32"), "Shell_NotifyIconA");
    // The first 0 asks to add an icon. Mask 1 converts only the last of the two arguments, the
    // record's far pointer.
    EXPECT_EQ(call("CALLPROC32W", {0, data, notify, 1, 2}), 1u);
    ASSERT_EQ(desktop->records.size(), 1u);
    EXPECT_EQ(desktop->records[0], "tray add hwnd=" + std::to_string(window) +
                                       " id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1");
    ASSERT_EQ(desktop->trays.size(), 1u);
    EXPECT_EQ(desktop->trays[0]->picture.pixels, std::vector<std::uint32_t>{0xFF0000FF});

    desktop->trays[0]->events.mouse(desktop::MouseButton::Right, desktop::TrayAction::Release);
    EXPECT_TRUE(callbacks.empty()) << "the callback is posted, not sent";
    // Posted messages reach the window procedure only when they are dispatched.
    DispatchPendingMessages();
    EXPECT_EQ(callbacks, (std::vector<std::pair<WPARAM, LPARAM>>{{0, WM_RBUTTONUP}}));

    // The pointer over the icon lets the printer configuration begin the next listing.
    auto printers = std::make_shared<testsupport::FakePrinterState>();
    printing::installSystemPrinters(std::make_unique<testsupport::FakePrinters>(printers));
    desktop->trays[0]->events.mouse(desktop::MouseButton::Left, desktop::TrayAction::Move);
    // The anticipation comes with the mouse event itself, before the posted message is dispatched,
    // and it asks for no listing yet.
    EXPECT_EQ(printers->anticipations, 1);
    EXPECT_EQ(printers->listings, 0);
    DispatchPendingMessages();
    EXPECT_EQ(callbacks.back(), (std::pair<WPARAM, LPARAM>{0, WM_MOUSEMOVE}));
    // Ends the far pointer while the array behind it still exists.
    FreeAlias(data);
}

TEST_F(Thunks, ProcInstancesAreCalledWithTheirArgumentsUntilFreed) {
    const FARPROC sum = MakeProcInstance(
        [](std::span<const DWORD> args) { return args.empty() ? 0 : args.front() - args.back(); });
    const std::vector<DWORD> args{10, 3};
    // 10 - 3 is 7; the reverse order would give 3 - 10, which wraps around in a DWORD.
    EXPECT_EQ(CallFarProc(sum, args), 7u) << "arguments come first to last";
    FreeProcInstance(sum);
    EXPECT_THROW(CallFarProc(sum, args), Error);
    EXPECT_THROW(CallFarProc(0, args), Error);
}

}  // namespace
