/*
 * Checks which exported name Bind32 settles on when a library offers a routine under a plain, a
 * decorated or a narrow form. Each test registers a library whose routines record the name they
 * were registered under, binds the plain name, calls the binding and reads the record. The table
 * exports one form at a time to find the length limits. The last two tests export two forms at
 * once to find which is preferred.
 */
#include <string>
#include <vector>

#include "BridgeFixture.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

constexpr const char* kFormsLibrary = "formstest";

// A name of that many characters, distinct for each length.
std::string NameOf(std::size_t length) {
    std::string name = "R" + std::to_string(length);
    // The length comes first and the rest is filled with x, so NameOf(121) is "R121" and 117 times
    // x.
    name.resize(length, 'x');
    return name;
}

struct NameCase {
    const char* what;
    std::string name;
    std::string letters;
    std::string exported;  // the one form the test library exports
    bool found;
};

class Bind32NamesTest : public BridgeFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Bind32NamesTest, LooksTheRoutineUpUnderTheFormsItsLengthAllows) {
    const NameCase& c = GetParam();
    RegisterTestLibrary({{c.exported, Recording(c.exported)}}, kFormsLibrary);

    const std::int32_t binding = Bind32(c.name.c_str(), kFormsLibrary, c.letters.c_str());
    if (!c.found) {
        // A name that is not found gives a negative number instead of an index, and the library
        // must not stay loaded.
        EXPECT_LT(binding, 0);
        EXPECT_EQ(win32::testing::LoadCount(kFormsLibrary), 0);
        return;
    }
    ASSERT_EQ(binding, 0);
    const std::size_t arguments = c.letters.size();
    // The binding is passed last, after its arguments. The table has only "" and "ip" as letters,
    // so these two calls cover it; the 0 stands in the pointer's place.
    if (arguments == 0) {
        Invoke32(binding);
    } else {
        Invoke32(DWORD{7}, DWORD{0}, binding);
    }
    ASSERT_EQ(win32::testing::RecordedCalls().size(), 1u);
    EXPECT_EQ(win32::testing::RecordedCalls()[0].routine, c.exported);
}

// The decorated form counts four bytes for each letter, so "ip" looks for @8 and never finds @4.
// The long names mark the limits: "_" + 121 + "@0" is 124 characters and is found, 125 is not. A
// narrow name is found at 126 characters and not at 127. The plain name of 126 is found although
// both longer forms of it are out of reach.
INSTANTIATE_TEST_SUITE_P(
    Forms, Bind32NamesTest,
    ::testing::Values(NameCase{"Plain", "Plain", "ip", "Plain", true},
                      NameCase{"DecoratedWithArgumentBytes", "Decorated", "ip", "_Decorated@8",
                               true},
                      NameCase{"DecoratedWithNoArguments", "Decorated", "", "_Decorated@0", true},
                      NameCase{"DecoratedWithOtherBytes", "Decorated", "ip", "_Decorated@4", false},
                      NameCase{"Narrow", "Narrow", "ip", "NarrowA", true},
                      NameCase{"Decorated121", NameOf(121), "", "_" + NameOf(121) + "@0", true},
                      NameCase{"Decorated122", NameOf(122), "", "_" + NameOf(122) + "@0", false},
                      NameCase{"Narrow122", NameOf(122), "", NameOf(122) + "A", true},
                      NameCase{"Narrow125", NameOf(125), "", NameOf(125) + "A", true},
                      NameCase{"Narrow126", NameOf(126), "", NameOf(126) + "A", false},
                      NameCase{"Plain126", NameOf(126), "", NameOf(126), true}),
    NamedByWhat{});

// One letter makes the decorated form end in @4. Together with the next test this fixes the order:
// plain and decorated both come before narrow.
TEST_F(BridgeFixture, TheDecoratedNameWinsOverTheNarrowOne) {
    RegisterTestLibrary({{"_Both@4", Recording("_Both@4")}, {"BothA", Recording("BothA")}},
                        kFormsLibrary);
    const std::int32_t binding = Bind32("Both", kFormsLibrary, "i");
    ASSERT_EQ(binding, 0);
    Invoke32(DWORD{1}, binding);
    ASSERT_EQ(win32::testing::RecordedCalls().size(), 1u);
    EXPECT_EQ(win32::testing::RecordedCalls()[0].routine, "_Both@4");
}

TEST_F(BridgeFixture, ThePlainNameWinsOverTheOtherForms) {
    RegisterTestLibrary({{"Both", Recording("Both")}, {"BothA", Recording("BothA")}},
                        kFormsLibrary);
    const std::int32_t binding = Bind32("Both", kFormsLibrary, "i");
    ASSERT_EQ(binding, 0);
    Invoke32(DWORD{1}, binding);
    ASSERT_EQ(win32::testing::RecordedCalls().size(), 1u);
    EXPECT_EQ(win32::testing::RecordedCalls()[0].routine, "Both");
}

}  // namespace
}  // namespace tray::testing
