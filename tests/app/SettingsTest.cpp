/*
 * Checks how the [Time] and [Options] values are read when the main window is created, and how a
 * time in tenths of a second becomes a timer interval. Each SettingsCase gives the text of a
 * settings file and the values the program state must hold afterwards; the fixture zeroes that
 * state first, so the values have to come from the creation of the windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "MainWindowTest.h"
#include "app/IntervalRule.h"
#include "app/Settings.h"

namespace {

using app_test::MainWindowTest;

struct SettingsCase {
    const char* label;
    // std::nullopt means that no file is written, which is a different case from a file without
    // the keys.
    std::optional<std::string> file;
    std::int16_t splash;
    std::int16_t check;
    std::int16_t shift;
    bool dateIcon;
};

// googletest finds this through the namespace of SettingsCase, so it has to stay beside the type;
// failures then show the label.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.label;
}

class SettingsReadTest : public MainWindowTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsReadTest, FormCreateReadsTheTimingsAndStartsTheSplashPhase) {
    const SettingsCase& c = GetParam();
    if (c.file) {
        writeSettings(*c.file);
    }
    startDesktop("");
    app::TForm1& form = createMainWindow();
    EXPECT_EQ(app::SplashTime, c.splash);
    EXPECT_EQ(app::CheckTime, c.check);
    EXPECT_EQ(app::ShiftTime, c.shift);
    EXPECT_EQ(app::DateIcon, c.dateIcon);
    EXPECT_EQ(app::LastDay, 100);
    EXPECT_FALSE(app::MenuBuilt);
    // The design's 3000 is replaced: 50 gives 5000, and 4464 gives 446400 - 6 * 65536 = 53184.
    EXPECT_EQ(form.Timer1->Interval(), app::timerInterval(c.splash));
    EXPECT_EQ(form.Timer1->Tag(), 0);
    EXPECT_TRUE(form.Timer1->Enabled());
    if (c.file) {
        EXPECT_EQ(settings(), *c.file) << "reading changes nothing";
    } else {
        EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "reading creates no file";
    }
}

// A value that is not a number as a whole gives the default, so 30s yields 50 and not 30; a number
// too big keeps its low 16 bits, -70000 + 65536 = -4464. Labels become part of the test names, so
// they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsReadTest,
    testing::Values(
        SettingsCase{"NoFile", std::nullopt, 50, 100, 600, true},
        SettingsCase{"OnlyTheHpglSections",
                     "[HPGL Dir]\r\nInitial=/plots/\r\n[HPGL Pos]\r\nTop=10\r\nLeft=20\r\n", 50,
                     100, 600, true},
        SettingsCase{"AllGiven",
                     "[time]\r\nsplashtime=7\r\nCHECKTIME=8\r\nShiftTime=9\r\n[OPTIONS]\r\n"
                     "DateIcon=0\r\n",
                     7, 8, 9, false},
        SettingsCase{"HexWith0x", "[Time]\nSplashTime=0x20\nCheckTime=0X10\n", 32, 16, 600, true},
        SettingsCase{"HexWithDollar", "[Time]\nSplashTime=$20\n", 32, 100, 600, true},
        SettingsCase{"NotANumber", "[Time]\nSplashTime=abc\n", 50, 100, 600, true},
        SettingsCase{"DigitsAndMore", "[Time]\nSplashTime=30s\n", 50, 100, 600, true},
        SettingsCase{"KeepsTheLow16Bits", "[Time]\nSplashTime=70000\nShiftTime=-70000\n", 4464, 100,
                     -4464, true},
        SettingsCase{"Negative", "[Time]\nCheckTime=-1\n", 50, -1, 600, true},
        SettingsCase{"DateIconOfTwo", "[Options]\nDateIcon=2\n", 50, 100, 600, true},
        SettingsCase{"EmptyValues", "[Time]\nSplashTime=\n[Options]\nDateIcon=\n", 50, 100, 600,
                     true}),
    [](const testing::TestParamInfo<SettingsCase>& each) { return std::string(each.param.label); });

// 656 * 100 = 65600 exceeds 65535 and wraps to 64; 16384 * 100 is exactly 25 * 65536 and gives 0;
// -1 gives 65536 - 100 = 65436.
TEST(IntervalRule, TakesTheProductIn16BitsUnsigned) {
    struct {
        std::int16_t tenths;
        std::uint16_t milliseconds;
    } const cases[] = {{1, 100},    {50, 5000}, {655, 65500}, {656, 64},   {1000, 34464},
                       {-1, 65436}, {0, 0},     {16384, 0},   {-32768, 0}, {32767, 65436}};
    for (const auto& c : cases) {
        EXPECT_EQ(app::timerInterval(c.tenths), c.milliseconds) << c.tenths;
    }
}

}  // namespace
