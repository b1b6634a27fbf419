/*
 * Calls parseOptions directly, with no simulator started: a full command line must fill each
 * field, an empty one shows the defaults, and malformed ones must throw UsageError.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "SimOptions.h"

namespace {

using vantrel_sim::parseOptions;
using vantrel_sim::UsageError;

TEST(SimOptions, ReadsEveryOption) {
    const auto options =
        parseOptions({"--exe", "/opt/v/VANTREL", "--windows-dir", "/w", "--printers", "cups",
                      "--no-thunks", "--timers", "0", "--script", "s.txt"});
    EXPECT_EQ(options.exe, "/opt/v/VANTREL");
    EXPECT_EQ(options.windowsDir, "/w");
    EXPECT_EQ(options.printers, vantrel_sim::Printers::Cups);
    EXPECT_EQ(options.thunks, win16::KernelThunks::Absent);
    EXPECT_EQ(options.timers, 0u);
    EXPECT_EQ(options.script, "s.txt");
    EXPECT_FALSE(options.help);

    // An option left out stays empty, which is how no --timers differs from --timers 0 above: the
    // latter holds a value, zero.
    const auto defaults = parseOptions({});
    EXPECT_FALSE(defaults.exe);
    EXPECT_EQ(defaults.printers, vantrel_sim::Printers::Automatic);
    EXPECT_EQ(defaults.thunks, win16::KernelThunks::Present);
    EXPECT_FALSE(defaults.timers) << "no limit unless asked";
    EXPECT_FALSE(defaults.script);
}

TEST(SimOptions, RejectsWhatItDoesNotKnow) {
    // Each entry fails for one reason: a missing value, an unknown choice, a sign, trailing text,
    // an empty number, an unknown option, a stray word.
    const std::vector<std::vector<std::string_view>> wrong = {
        {"--exe"},        {"--printers", "lpd"}, {"--timers", "-1"}, {"--timers", "2x"},
        {"--timers", ""}, {"--bogus"},           {"extra"}};
    for (const auto& arguments : wrong) {
        EXPECT_THROW(parseOptions(arguments), UsageError) << arguments.front();
    }
}

}  // namespace
