// The timer's phases through the program's real start-up on the headless desktop, which
// starts on Monday 5 January 2026 at 09:00; each case is a script of steps, each step a
// script line with what the user sees because of it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MainWindowTest.h"
#include "RationedTimersDesktop.h"
#include "app/Program.h"

namespace {

using app_test::MainWindowTest;
using desktop::headless::HeadlessDesktop;

// The icon comes in two steps: a bare entry with flags=1, which has neither picture nor tip, then
// a change to flags=7 that fills in both. The transcript is compared as one text, so the order of
// the lines and each final newline count.
constexpr const char* kTrayAtStart =
    "tray add hwnd=2 id=0 flags=1 icon=- tip=\"\" -> 1\n"
    "tray modify hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n";
constexpr const char* kSplashShown =
    "taskbar show \"Vantrel\"\n"
    "window Form1 show 323,284 378x199 \"Form1\"\n";
// The taskbar button goes before the window. The case whose splash was clicked away beforehand
// expects the first of these lines alone.
constexpr const char* kSplashGone = "taskbar hide\nwindow Form1 hide\n";
constexpr const char* kNoTimer =
    "messagebox stop ok \"Not enough timers available.\" caption \"Vantrel\"\n";
// No printer stands between the last separator and the blank item, since these cases set up none.
constexpr const char* kMenu =
    "menu at 0,0 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | \"Fix HPGL\" | - | "
    "\"\"\n";

// The icon taken out of the tray with the picture that the shell shows and added anew with
// the one that the icon object holds now.
std::string reAdded(const std::string& shown, const std::string& now) {
    // The delete line names the picture being taken away, so reAdded("DAY5", "DAY6") also pins
    // that DAY5 stayed up until then. Equal arguments stand for an icon added anew without a
    // change of picture.
    return "tray delete hwnd=2 id=0 flags=7 icon=" + shown + " tip=\"Change printer\" -> 1\n" +
           "tray add hwnd=2 id=0 flags=7 icon=" + now + " tip=\"Change printer\" -> 1\n";
}

// seen is the exact transcript text after the echo of line; an empty one demands that the step
// shows nothing at all.
struct Step {
    std::string line;
    std::string seen;
};

// A case sets only what differs from a run with the default settings. Designated initialisers must
// follow the order of the members here, so a new member needs care about its place.
struct TimerCase {
    std::string name{};
    std::string settings{};  // none when empty
    std::vector<Step> steps{};
    std::optional<std::uint16_t> interval;  // of the running timer at the end; nullopt: stopped
    // 100 is no day of a month, so it shows at the end that the run stored no day.
    std::uint16_t lastDay = 100;
    std::string startUp = std::string(kTrayAtStart) + kSplashShown;
    std::optional<std::size_t> timerLimit = std::nullopt;   // at once, the desktop's own limit
    // With 1 the splash timer starts and the start for the shift phase is refused; with 2 the
    // refusal comes at the check phase.
    std::optional<std::size_t> timerStarts = std::nullopt;  // over the run
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const TimerCase& run, std::ostream* out) {
    *out << run.name;
}

class TimerPhasesTest : public MainWindowTest, public testing::WithParamInterface<TimerCase> {
protected:
    // Plays one case from start-up to the end of its script and returns all that the desktop
    // recorded. It also sets screen_, which is null before, so checks on the desktop must come
    // after this call.
    std::string runProgram(const TimerCase& run) {
        // The settings have to be on disk before RunProgram, or the run would go by the defaults
        // of 5, 60 and 10 seconds.
        if (!run.settings.empty()) {
            writeSettings(run.settings);
        }
        std::string script;
        for (const Step& step : run.steps) {
            script += step.line + "\n";
        }
        desktop::headless::Options options;
        options.timerLimit = run.timerLimit;
        auto screen = std::make_unique<HeadlessDesktop>(script, options);
        // Taken before the unique_ptr is moved away: the installed desktop becomes the owner, and
        // screen_ only borrows it for the checks after the run.
        screen_ = screen.get();
        // The rationing desktop is wrapped around the headless one, so screen_ still points at the
        // object that holds the transcript and the timers.
        if (run.timerStarts) {
            desktop::install(std::make_unique<app_test::RationedTimersDesktop>(std::move(screen),
                                                                               *run.timerStarts));
        } else {
            desktop::install(std::move(screen));
        }
        app::RunProgram();
        return screen_->transcript();
    }

    HeadlessDesktop* screen_ = nullptr;
};

TEST_P(TimerPhasesTest, ShowsWhatTheScriptExpects) {
    const TimerCase& run = GetParam();
    std::string expected = run.startUp;
    for (const Step& step : run.steps) {
        // A step of "wait 4999" with nothing seen adds just its echo, so the echo of the next step
        // must follow at once.
        expected += "> " + step.line + "\n" + step.seen;
    }
    EXPECT_EQ(runProgram(run), expected);

    const auto timers = screen_->timers();
    if (run.interval) {
        // Ends the case here when no timer is left, so that timers[0] is not read from an empty
        // list.
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].interval, std::chrono::milliseconds(*run.interval));
    } else {
        EXPECT_EQ(timers.size(), 0u) << "the timer should have stopped";
    }
    EXPECT_EQ(app::LastDay, run.lastDay);
}

// By default the ticks come at 5, 65 and 75 seconds. The first hides the splash and loads the
// day's picture, the second adds the icon anew and then checks the date, later ones only check the
// date. The check compares the day of the month alone, so 5 February after 5 January changes
// nothing. SplashTime counts tenths of a second in a 16-bit interval: 656 gives 65600 ms, and less
// 65536 that is 64. A refused timer start cuts the tick short, so the splash stays or the date
// goes unchecked.
INSTANTIATE_TEST_SUITE_P(
    Runs, TimerPhasesTest,
    testing::Values(
        TimerCase{.name = "SplashGoesAfter5sIconShiftsAfter60sThenTicksEvery10s",
                  .steps = {{"wait 4999", ""},
                            {"wait 1", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"wait 59999", ""},
                            {"wait 1", reAdded("DAY5", "DAY5")},
                            {"date 2026-01-06", ""},
                            {"wait 9999", ""},
                            {"wait 1", reAdded("DAY5", "DAY6")},
                            {"date 2026-01-06 23:59:55", ""},
                            {"wait 9999", ""},
                            {"wait 1", reAdded("DAY6", "DAY7")}},
                  .interval = 10000,
                  .lastDay = 7},
        TimerCase{.name = "DateIconOffKeepsTheProgramIcon",
                  .settings = "[Options]\r\nDateIcon=0\r\n",
                  .steps = {{"wait 5000", kSplashGone},
                            {"wait 60000", reAdded("MAINICON", "MAINICON")},
                            {"date 2026-01-06", ""},
                            {"wait 30000", ""}},
                  .interval = 10000},
        TimerCase{.name = "SplashTime0NeverTicks",
                  .settings = "[Time]\r\nSplashTime=0\r\n",
                  .steps = {{"wait 600000", ""}, {"click Form1", "window Form1 hide\n"}},
                  .interval = std::nullopt},
        TimerCase{.name = "ShiftTime0StopsAfterTheSplash",
                  .settings = "[Time]\r\nShiftTime=0\r\n",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"date 2026-01-06", ""},
                            {"wait 600000", ""}},
                  .interval = std::nullopt,
                  .lastDay = 5},
        TimerCase{.name = "CheckTime0StopsAfterTheShiftWhichChecksTheDateOnceMore",
                  .settings = "[Time]\r\nCheckTime=0\r\n",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"date 2026-01-06", ""},
                            {"wait 60000", reAdded("DAY5", "DAY5") + reAdded("DAY5", "DAY6")},
                            {"date 2026-01-07", ""},
                            {"wait 600000", ""}},
                  .interval = std::nullopt,
                  .lastDay = 6},
        TimerCase{.name = "SplashTime656Lasts64ms",
                  .settings = "[Time]\r\nSplashTime=656\r\n",
                  .steps = {{"wait 63", ""}, {"wait 1", kSplashGone + reAdded("MAINICON", "DAY5")}},
                  .interval = 60000,
                  .lastDay = 5},
        TimerCase{.name = "TheSameDayOfTheNextMonthLoadsNothing",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"wait 60000", reAdded("DAY5", "DAY5")},
                            {"date 2026-02-05", ""},
                            {"wait 10000", ""},
                            {"date 2026-02-06", ""},
                            {"wait 10000", reAdded("DAY5", "DAY6")}},
                  .interval = 10000,
                  .lastDay = 6},
        TimerCase{.name = "ADayChangeInTheShiftPhaseAddsTheIconOnceMore",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"date 2026-01-06", ""},
                            {"wait 60000", reAdded("DAY5", "DAY5") + reAdded("DAY5", "DAY6")}},
                  .interval = 10000,
                  .lastDay = 6},
        TimerCase{.name = "ASplashClickedAwayLeavesTheFirstTickOnlyTheTaskbarButton",
                  .steps = {{"wait 1000", ""},
                            {"click Form1", "window Form1 hide\n"},
                            {"wait 4000", "taskbar hide\n" + reAdded("MAINICON", "DAY5")}},
                  .interval = 60000,
                  .lastDay = 5},
        TimerCase{.name = "AboutBeforeTheFirstTickIsHiddenAllTheSame",
                  .steps = {{"click Form1", "window Form1 hide\n"},
                            {"tray click left", kMenu},
                            {"menu \"About\"", "window Form1 show 323,284 378x199 \"Form1\"\n"},
                            {"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")}},
                  .interval = 60000,
                  .lastDay = 5},
        TimerCase{.name = "NoTimerAtStartLeavesTheSplashUp",
                  .steps = {{"answer ok", kSplashShown}, {"wait 600000", ""}},
                  .interval = std::nullopt,
                  .startUp = std::string(kTrayAtStart) + kNoTimer,
                  .timerLimit = 0},
        TimerCase{.name = "NoTimerForTheShiftPhaseLeavesTheSplashUp",
                  .steps = {{"wait 5000", kNoTimer}, {"answer ok", ""}, {"wait 600000", ""}},
                  .interval = std::nullopt,
                  .timerStarts = 1},
        TimerCase{.name = "NoTimerForTheCheckPhaseSkipsTheDateAndStops",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"date 2026-01-06", ""},
                            {"wait 60000", reAdded("DAY5", "DAY5") + kNoTimer},
                            {"answer ok", ""},
                            {"wait 600000", ""}},
                  .interval = std::nullopt,
                  .lastDay = 5,
                  .timerStarts = 2},
        TimerCase{.name = "ATrayIconThatFreedItselfIsLeftAloneAndKeepsItsLastDay",
                  .steps = {{"wait 5000", kSplashGone + reAdded("MAINICON", "DAY5")},
                            {"endsession",
                             "tray delete hwnd=2 id=0 flags=7 icon=DAY5 tip=\"Change printer\" "
                             "-> 1\nendsession -> yes\n"},
                            {"date 2026-01-06", ""},
                            {"wait 60000", ""},
                            {"wait 10000", ""}},
                  .interval = 10000,
                  .lastDay = 5}),
    [](const testing::TestParamInfo<TimerCase>& run) { return run.param.name; });

class TimerTagTest : public MainWindowTest {};

// Calls the tick handler directly. 0x10000 has low bits 0 and acts as the splash phase, 0x10001 as
// the shift phase, while 2, 0x7FFF0002 and the 0xFFFF of -1 leave tag and interval alone.
TEST_F(TimerTagTest, OnlyTheLow16BitsOfTheTagChooseThePhase) {
    struct Phase {
        std::int32_t tag;
        // The upper half is not carried over: 0x10000 becomes 1, not 0x10001.
        std::int32_t nextTag;
        std::uint16_t nextInterval;
    };
    const std::vector<Phase> phases = {
        {0x10000, 1, 60000},
        {-0x10000, 1, 60000},
        {0x10001, 2, 10000},
        {0xFFFF, 0xFFFF, 5000},
        {-1, -1, 5000},
        {2, 2, 5000},
        {0x7FFF0002, 0x7FFF0002, 5000},
    };
    startDesktop("");
    app::TForm1& form = createMainWindow();
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.tag);
        // Set anew in each round because the rounds share one form. 5000 differs from 60000 and
        // 10000, so an interval the handler left alone can be told from one it set.
        form.Timer1->SetInterval(5000);
        form.Timer1->SetTag(phase.tag);
        form.Timer1Timer(form.Timer1);
        EXPECT_EQ(form.Timer1->Tag(), phase.nextTag);
        EXPECT_EQ(form.Timer1->Interval(), phase.nextInterval);
    }
}

}  // namespace
