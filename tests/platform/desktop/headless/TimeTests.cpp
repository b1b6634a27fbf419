/*
 * Checks the virtual clock of HeadlessDesktop and what hangs on it: timers, the wake handler and
 * the local time. The wait lines of a script move the clock, so the moment of a tick is exact and
 * no test has to sleep. Timers and handlers are set up first, then run() fires them between and
 * during the lines. TickLog writes the ticks into the same transcript as the script lines, so
 * their order can be compared as one text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

using std::chrono::milliseconds;

// Each tick is written to the transcript with the virtual time at which it fired.
struct TickLog {
    explicit TickLog(std::string script, Options options = {})
        : desktop(std::move(script), options) {}

    std::optional<TimerId> start(std::string name, int interval) {
        // The callback holds this, so a TickLog must stay at its address while its timers run. The
        // name is copied because the argument is gone by the time of the first tick.
        return desktop.startTimer(milliseconds{interval}, [this, name] { tick(name); });
    }
    void tick(const std::string& name) {
        desktop.record(name + " " + std::to_string(desktop.now().count()));
    }

    HeadlessDesktop desktop;
};

TEST(HeadlessTimers, FireInTimeOrderAndInStartOrderAtTheSameMoment) {
    TickLog log("wait 1000\nwait 200\n");
    // At 600 all three are due. c was set for that moment at 0, a at 300 and b at 400, yet they
    // fire in the order in which they were started. The last moment of a wait belongs to it, so b
    // ticks at 1000 before the next line is echoed.
    log.start("a", 300);
    log.start("b", 200);
    log.start("c", 600);
    log.desktop.run();
    EXPECT_EQ(log.desktop.transcript(),
              "> wait 1000\n"
              "b 200\na 300\nb 400\na 600\nb 600\nc 600\nb 800\na 900\nb 1000\n"
              "> wait 200\n"
              "a 1200\nb 1200\nc 1200\n");
    EXPECT_EQ(log.desktop.now(), milliseconds{1200});
}

TEST(HeadlessTimers, TickMayStopItselfAndStartAnother) {
    TickLog log("wait 250\n");
    std::optional<TimerId> first;
    // The id is stored in first before run(), so the callback can read it at 100. It goes on using
    // its captures after stopTimer(), so the desktop must keep a running callback alive until it
    // returns. The new timer counts from that tick: 100 + 50 = 150, then 200 and 250, which leaves
    // 300 as the next due time.
    first = log.desktop.startTimer(milliseconds{100}, [&] {
        log.tick("first");
        log.desktop.stopTimer(*first);
        log.start("second", 50);
    });
    log.desktop.run();
    EXPECT_EQ(log.desktop.transcript(),
              "> wait 250\nfirst 100\nsecond 150\nsecond 200\nsecond 250\n");
    ASSERT_EQ(log.desktop.timers().size(), 1u);
    EXPECT_EQ(log.desktop.timers()[0].due, milliseconds{300});
}

TEST(HeadlessTimers, LimitRefusesTimersUntilOneStops) {
    TickLog none("", Options{.timerLimit = 0});
    EXPECT_FALSE(none.start("a", 10));

    TickLog two("", Options{.timerLimit = 2});
    auto a = two.start("a", 10);
    ASSERT_TRUE(a);
    ASSERT_TRUE(two.start("b", 10));
    // a and b fill the limit of 2. Stopping a frees its place at once, without a run() in between.
    EXPECT_FALSE(two.start("c", 10));
    two.desktop.stopTimer(*a);
    EXPECT_TRUE(two.start("c", 10));
}

TEST(HeadlessWake, RunsAfterEveryTickAndBeforeEachLine) {
    TickLog log("wait 20\nquit\n");
    log.desktop.setWakeHandler([&] { log.desktop.record("wake"); });
    log.desktop.startTimer(milliseconds{10}, [&] {
        log.tick("tick");
        log.desktop.requestWake();
    });
    // Asked for before run(), this wake comes ahead of the first line. The ticks at 10 and 20 each
    // ask for one more, and the last still comes before quit is echoed.
    log.desktop.requestWake();
    log.desktop.run();
    EXPECT_EQ(log.desktop.transcript(), "wake\n> wait 20\ntick 10\nwake\ntick 20\nwake\n> quit\n");
}

TEST(HeadlessWake, ProcessPendingRunsItOnceAndFiresNothingElse) {
    TickLog log("");
    log.start("tick", 10);
    int wakes = 0;
    log.desktop.setWakeHandler([&] {
        ++wakes;
        // Asking again from inside the handler would keep a processPending() that works until
        // nothing is pending from ever returning, so one call must give one wake. The timer due at
        // 10 stays silent because the clock does not move.
        log.desktop.requestWake();
    });
    log.desktop.processPending();
    EXPECT_EQ(wakes, 0);
    log.desktop.requestWake();
    log.desktop.processPending();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(log.desktop.transcript(), "");
}

TEST(HeadlessWake, EndlessWakesFailInsteadOfHanging) {
    HeadlessDesktop desktop("quit\n");
    // Each wake asks for the next, so the quit line is never reached and run() has to give up with
    // an exception.
    desktop.setWakeHandler([&] { desktop.requestWake(); });
    desktop.requestWake();
    EXPECT_THROW(desktop.run(), std::runtime_error);
}

TEST(HeadlessClock, LocalTimeStartsAtTheOptionAndFollowsTheClock) {
    // 54000000 ms are 15 hours, which takes 09:00 to midnight of the next day.
    HeadlessDesktop fixed("wait 54000000\n");
    EXPECT_EQ(fixed.localTime(), (CivilTime{2026, 1, 5, 9, 0, 0}));
    fixed.run();
    EXPECT_EQ(fixed.localTime(), (CivilTime{2026, 1, 6, 0, 0, 0}));

    // The date line sets the local time at 1999 ms, and 1500 ms later one whole second has passed:
    // 23:59:59 becomes midnight of the leap day. Counting in whole seconds of now() would give 3 -
    // 1 = 2 and a wrong 00:00:01. The date line leaves now() alone, which reaches 1999 + 1500 =
    // 3499.
    HeadlessDesktop leap("wait 1999\ndate 2024-02-28 23:59:59\nwait 1500\n",
                         Options{.start = {2030, 6, 1, 12, 0, 0}});
    leap.run();
    EXPECT_EQ(leap.localTime(), (CivilTime{2024, 2, 29, 0, 0, 0}));
    EXPECT_EQ(leap.now(), milliseconds{3499});

    EXPECT_THROW(HeadlessDesktop("", Options{.start = {2026, 2, 29, 0, 0, 0}}),
                 std::invalid_argument);
}

TEST(HeadlessClock, DateWithoutTimeIsMidnightAndBadDatesAreScriptErrors) {
    HeadlessDesktop desktop("date 2026-03-31\n");
    desktop.run();
    EXPECT_EQ(desktop.localTime(), (CivilTime{2026, 3, 31, 0, 0, 0}));

    // Refused are a day that April lacks, a month of one digit, hour 24, a time without seconds, a
    // missing date and a word too many. The local time must stay at its start after each of them.
    for (std::string bad : {"date 2026-04-31", "date 2026-4-01", "date 2026-04-01 24:00:00",
                            "date 2026-04-01 9:00", "date", "date 2026-04-01 10:00:00 x"}) {
        HeadlessDesktop refusing(bad + "\n");
        EXPECT_THROW(refusing.run(), ScriptError) << bad;
        EXPECT_EQ(refusing.localTime(), (CivilTime{2026, 1, 5, 9, 0, 0})) << bad;
    }
}

}  // namespace
}  // namespace desktop::headless
