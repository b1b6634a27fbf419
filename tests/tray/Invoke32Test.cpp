/*
 * Checks how Invoke32 carries a call to a bound 32-bit routine: the letters given to Bind32 decide
 * whether an argument passes unchanged (i), becomes a flat pointer (p) or becomes a 32-bit window
 * handle (w). A test binds the recording routine, calls it with the binding number last and reads
 * what arrived from the recorded calls. Windows are converted by way of the mouse capture, so some
 * tests also watch who holds it. The last tests make calls that cannot be carried out, where a
 * question box decides between a zero result and the end of the program.
 */
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BridgeFixture.h"
#include "win16/GlobalMemory.h"
#include "win16/Windows.h"
#include "win32/SixteenBitSide.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

using win16::testing::Thunk;

// Fails the test unless exactly one call was recorded, but still returns a reference: to an empty
// static list when there was none, otherwise to the last call. Callers therefore check the size
// before they index.
const std::vector<DWORD>& OnlyCallArguments() {
    const auto& calls = win32::testing::RecordedCalls();
    EXPECT_EQ(calls.size(), 1u);
    static const std::vector<DWORD> none;
    return calls.empty() ? none : calls.back().args;
}

class Invoke32Test : public BridgeFixture {};

TEST_F(Invoke32Test, HandsTheArgumentsOnInOrderWithFarPointersMadeFlat) {
    const std::int32_t binding = Bind32("Record", kTestLibrary, "ipi");
    ASSERT_EQ(binding, 0);
    const win16::FarText text("hello");
    // The typed pointer selects the form of Invoke32 with exactly these parameters, so `text` is
    // converted to a FarPtr before the call.
    DWORD (*call)(DWORD, win16::FarPtr, DWORD, std::int32_t) = Invoke32;

    EXPECT_EQ(call(0xAABBCCDDu, text, 0x00050007u, binding), 0x1234u);
    const std::vector<DWORD>& args = OnlyCallArguments();
    ASSERT_EQ(args.size(), 3u);
    // Both plain values use their high halves, so an argument cut down to 16 bits would show.
    EXPECT_EQ(args[0], 0xAABBCCDDu);
    EXPECT_EQ(args[2], 0x00050007u);
    EXPECT_NE(args[1], text.pointer());
    // Six bytes cover the five letters and the terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(win32::ResolveFlat(args[1], 6))), "hello");
    EXPECT_EQ(Thunks(Thunk::CallProc32W), 1);
}

TEST_F(Invoke32Test, EmptyLettersTakeOnlyTheBindingNumber) {
    const std::int32_t binding = Bind32("Record", kTestLibrary, "");
    ASSERT_EQ(binding, 0);
    EXPECT_EQ(Invoke32(binding), 0x1234u);
    EXPECT_TRUE(OnlyCallArguments().empty());
}

// Expands to 100, 101 and so on, one argument for each index, with the binding number after them;
// 32 indices give 100 to 131.
template <std::size_t... I>
DWORD InvokeWithIndices(std::int32_t binding, std::index_sequence<I...>) {
    return Invoke32(static_cast<DWORD>(100 + I)..., binding);
}

TEST_F(Invoke32Test, CarriesThirtyTwoArguments) {
    const std::int32_t binding = Bind32("Record", kTestLibrary, std::string(32, 'i').c_str());
    ASSERT_EQ(binding, 0);
    EXPECT_EQ(InvokeWithIndices(binding, std::make_index_sequence<32>{}), 0x1234u);
    // Every value differs, so a lost, repeated or swapped argument changes the list.
    std::vector<DWORD> expected;
    for (DWORD i = 0; i < 32; ++i) {
        expected.push_back(100 + i);
    }
    EXPECT_EQ(OnlyCallArguments(), expected);
}

// The values are functions because the window's number is known only once the test has created it.
struct WindowArgument {
    const char* what;
    std::function<DWORD(win16::HWND window)> argument;  // from a window that exists
    std::function<DWORD(win16::HWND window)> expected;
};

class WindowHandleTest : public Invoke32Test,
                         public ::testing::WithParamInterface<WindowArgument> {};

TEST_P(WindowHandleTest, ConvertsOnlyTheWindowArgumentsThatNameAWindow) {
    const WindowArgument& c = GetParam();
    const win16::HWND window = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "iwi");
    ASSERT_EQ(binding, 0);
    const DWORD argument = c.argument(window);

    // The same value goes in under all three letters of "iwi", so a change to the first or last
    // would mean that the value, not the letter, decided.
    Invoke32(argument, argument, argument, binding);
    const std::vector<DWORD>& args = OnlyCallArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], argument);
    EXPECT_EQ(args[1], c.expected(window));
    EXPECT_EQ(args[2], argument);
    // Nobody held the capture before the call, so nobody may hold it afterwards, whether or not
    // the argument was a window.
    EXPECT_EQ(win16::GetCapture(), 0);
}

// HighHalf has a real window in its low 16 bits: window 5 would give 0x00030005, which must arrive
// as it is and not be cut down to 5. NoWindow adds 100 to the number of the one window that
// exists, so the result names none.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowHandleTest,
    ::testing::Values(WindowArgument{"Window", [](win16::HWND w) { return DWORD{w}; },
                                     [](win16::HWND w) { return win32::Handle32Of(w); }},
                      WindowArgument{"Null", [](win16::HWND) { return DWORD{0}; },
                                     [](win16::HWND) { return DWORD{0}; }},
                      WindowArgument{"HighHalf",
                                     [](win16::HWND w) { return DWORD{0x00030000u | w}; },
                                     [](win16::HWND w) { return DWORD{0x00030000u | w}; }},
                      WindowArgument{"NoWindow", [](win16::HWND w) { return DWORD{w + 100u}; },
                                     [](win16::HWND w) { return DWORD{w + 100u}; }}),
    NamedByWhat{});

// The first letter stands for the highest bit of each mask, so "wpi" converts the first
// argument as a window and the second as a pointer, and leaves the third alone.
TEST_F(Invoke32Test, MixedLettersConvertEachArgumentByItsOwnLetter) {
    const win16::HWND window = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "wpi");
    ASSERT_EQ(binding, 0);
    const win16::FarText text("mixed");

    // The window's number goes in twice, under "w" and under "i", and has to arrive once as a
    // 32-bit handle and once unchanged.
    Invoke32(DWORD{window}, text.pointer(), DWORD{window}, binding);
    const std::vector<DWORD>& args = OnlyCallArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], win32::Handle32Of(window));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(win32::ResolveFlat(args[1], 6))), "mixed");
    EXPECT_EQ(args[2], DWORD{window});
}

// The capture goes only to a window: while another window holds it, a number that names no
// window must not come back as the holder's handle.
TEST_F(Invoke32Test, ANumberOfNoWindowPassesUntouchedWhileAnotherWindowHoldsTheCapture) {
    const win16::HWND holder = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "w");
    ASSERT_EQ(binding, 0);
    win16::SetCapture(holder);

    Invoke32(DWORD{holder + 100u}, binding);
    EXPECT_EQ(OnlyCallArguments(), std::vector<DWORD>{holder + 100u});
    EXPECT_EQ(win16::GetCapture(), holder);
}

TEST_F(Invoke32Test, GivesTheCaptureBackAndLooksTheCaptureRoutineUpOnce) {
    const win16::HWND window = win16::CreateWindow([](auto...) { return 0; });
    const win16::HWND holder = win16::CreateWindow([](auto...) { return 0; });
    const std::int32_t binding = Bind32("Record", kTestLibrary, "w");
    ASSERT_EQ(binding, 0);
    win16::SetCapture(holder);

    Invoke32(DWORD{window}, binding);
    // The second call has to manage with the routine found by the first; another look-up would
    // raise the load count below to 4.
    Invoke32(DWORD{window}, binding);
    EXPECT_EQ(win16::GetCapture(), holder);
    ASSERT_EQ(win32::testing::RecordedCalls().size(), 2u);
    EXPECT_EQ(win32::testing::RecordedCalls()[1].args[0], win32::Handle32Of(window));
    EXPECT_EQ(Thunks(Thunk::LoadLibraryEx32W), 3) << "kernel32, the test library, user32";
    EXPECT_EQ(win32::testing::LoadCount("user32"), 0) << "released right after the look-up";
    // The test library is missing from this list because its binding still holds its load.
    EXPECT_EQ(win16::testing::Releases(), (std::vector<std::string>{"kernel32", "user32"}));
}

// The call is kept as a function so that it runs only after the desktop is installed and binding 0
// exists.
struct UnsafeCall {
    const char* what;
    std::function<DWORD()> call;
};

class QuestionBoxTest : public Invoke32Test, public ::testing::WithParamInterface<UnsafeCall> {};

TEST_P(QuestionBoxTest, AnsweredYesReturnsZeroWithoutRunning32BitCode) {
    auto& headless = InstallDesktop("answer yes\n");
    ASSERT_EQ(Bind32("Record", kTestLibrary, "ip"), 0);

    EXPECT_EQ(GetParam().call(), 0u);
    EXPECT_TRUE(win32::testing::RecordedCalls().empty());
    // The call is turned down before it crosses to the 32-bit side, so even the thunk stays
    // unused.
    EXPECT_EQ(Thunks(Thunk::CallProc32W), 0);
    EXPECT_NE(headless.transcript().find(
                  "messagebox question yesno \"Error calling 32 bit function, continue?\" "
                  "caption \"Invoke32\""),
              std::string::npos)
        << headless.transcript();
}

// Binding 0 expects two arguments. The first case passes the negative number of a failed Bind32,
// the second passes 1 although only 0 was given out, and the third passes the valid 0 with one
// argument too few.
INSTANTIATE_TEST_SUITE_P(
    Calls, QuestionBoxTest,
    ::testing::Values(UnsafeCall{"FailedDeclaration",
                                 [] {
                                     return Invoke32(DWORD{1}, DWORD{2},
                                                     Bind32("Missing", kTestLibrary, "ip"));
                                 }},
                      UnsafeCall{"NumberNeverGiven",
                                 [] { return Invoke32(DWORD{1}, DWORD{2}, std::int32_t{1}); }},
                      UnsafeCall{"TooFewArguments",
                                 [] { return Invoke32(DWORD{1}, std::int32_t{0}); }}),
    NamedByWhat{});

// Reports through stderr because the program ends in a child process, whose variables the test
// cannot read; EXPECT_EXIT matches the text.
void ReportLoadsAtExit() {
    std::fprintf(stderr, "chain went on with %d loads\n", win32::testing::LoadCount(kTestLibrary));
}

using Invoke32DeathTest = BridgeFixture;

TEST_F(Invoke32DeathTest, AnsweredNoEndsTheProgramWithExitCode1ThroughTheExitChain) {
    // Set before StartBridge, so that the bridge's own exit routine runs ahead of it.
    vcl::ExitProc = &ReportLoadsAtExit;
    StartBridge();
    // This binding holds a load of the library; without it, the 0 loads reported at exit would not
    // show that the bridge had released anything.
    ASSERT_EQ(Bind32("Record", kTestLibrary, "i"), 0);
    const std::int32_t failed = Bind32("Missing", kTestLibrary, "ip");
    ASSERT_EQ(failed, -3);
    InstallDesktop("answer no\n");

    EXPECT_EXIT(Invoke32(DWORD{1}, DWORD{2}, failed), ::testing::ExitedWithCode(1),
                "chain went on with 0 loads");
}

}  // namespace
}  // namespace tray::testing
