// Timers, the clock, the host's wake-ups and the loop.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "DesktopContract.h"

namespace desktop::contract {
namespace {

using std::chrono::milliseconds;

TYPED_TEST(DesktopContract, TimerTicksUntilStoppedEvenFromItsOwnTick) {
    auto& user = this->driver;
    Desktop& desktop = this->desktop();
    int ticks = 0;
    // The tick reads its own id through this variable, so it is declared first and captured by
    // reference; startTimer's result is in it long before the third tick needs it.
    std::optional<TimerId> timer;
    timer = desktop.startTimer(milliseconds(30), [&] {
        if (++ticks == 3) {
            desktop.stopTimer(*timer);
        }
    });
    // This timer gives a second id to compare with the first, and is still running when it is
    // stopped below.
    const auto other = desktop.startTimer(milliseconds(5000), [] {});
    ASSERT_TRUE(timer && other);
    EXPECT_NE(*timer, *other);
    EXPECT_TRUE(user.eventually([&] { return ticks == 3; }, "three ticks"));
    // 200 ms is more than six intervals of 30 ms, so a timer that was still running would take the
    // count past 3.
    user.letTimePass(milliseconds(200));
    EXPECT_EQ(ticks, 3) << "a timer stopped from its own tick ticks no more";
    desktop.stopTimer(*other);
    // Stopping an id that is already stopped must do no harm.
    desktop.stopTimer(*other);
}

TYPED_TEST(DesktopContract, ShorterTimerTicksFirstAndMoreOften) {
    auto& user = this->driver;
    Desktop& desktop = this->desktop();
    std::vector<char> ticks;
    const auto fast = desktop.startTimer(milliseconds(20), [&] { ticks.push_back('f'); });
    const auto slow = desktop.startTimer(milliseconds(70), [&] { ticks.push_back('s'); });
    ASSERT_TRUE(fast && slow);
    // Three slow ticks take about 210 ms, in which some ten fast ones fall due. Only "more" is
    // asserted below, so late or merged ticks do not fail the test.
    EXPECT_TRUE(user.eventually([&] { return std::count(ticks.begin(), ticks.end(), 's') >= 3; },
                                "three ticks of the slow timer"));
    desktop.stopTimer(*fast);
    desktop.stopTimer(*slow);
    // The wait above only notes a failure and goes on, so front() needs this guard against an
    // empty vector.
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), 'f');
    EXPECT_GT(std::count(ticks.begin(), ticks.end(), 'f'),
              std::count(ticks.begin(), ticks.end(), 's'));
}

TYPED_TEST(DesktopContract, TimerNeedsAnIntervalOfAtLeastOneMillisecond) {
    EXPECT_THROW(this->desktop().startTimer(milliseconds(0), [] {}), std::invalid_argument);
    EXPECT_THROW(this->desktop().startTimer(milliseconds(-5), [] {}), std::invalid_argument);
}

TYPED_TEST(DesktopContract, ClockGoesOnWithTheTimeThatPasses) {
    const auto before = this->desktop().now();
    this->driver.letTimePass(milliseconds(100));
    // Only the lower bound is checked, because a busy machine may take longer.
    EXPECT_GE(this->desktop().now() - before, milliseconds(100));
}

TYPED_TEST(DesktopContract, WakeComesFromTheLoopAfterRequestsAndAlsoWhenAskedForFromAWake) {
    auto& user = this->driver;
    Desktop& desktop = this->desktop();
    int wakes = 0;
    bool requesting = false;
    bool wokenWhileRequesting = false;
    // The flag is true only while the requests are being made, so a handler called from inside
    // requestWake would be caught here.
    desktop.setWakeHandler([&] {
        ++wakes;
        wokenWhileRequesting = wokenWhileRequesting || requesting;
    });
    requesting = true;
    for (int i = 0; i < 1000; ++i) {
        desktop.requestWake();
    }
    requesting = false;
    EXPECT_EQ(wakes, 0) << "the wake comes from the loop, not from requestWake";
    EXPECT_TRUE(user.eventually([&] { return wakes > 0; }, "a wake after the requests"));
    EXPECT_FALSE(wokenWhileRequesting);
    // Requests may be merged: one wake for all thousand passes, as does one for each.
    EXPECT_LE(wakes, 1000);

    int rounds = 0;
    desktop.setWakeHandler([&] {
        // The request from outside starts round 1; rounds 1 and 2 each ask for the next, and round
        // 3 asks for none.
        if (++rounds < 3) {
            desktop.requestWake();
        }
    });
    desktop.requestWake();
    EXPECT_TRUE(user.eventually([&] { return rounds == 3; }, "three chained wakes"));
}

TYPED_TEST(DesktopContract, RunEndsAtQuitWithoutAnotherTickAndAQuitBeforeRunEndsItAtOnce) {
    auto& user = this->driver;
    Desktop& desktop = this->desktop();
    int ticks = 0;
    const auto timer = desktop.startTimer(milliseconds(50), [&] {
        if (++ticks == 2) {
            desktop.quit();
        }
    });
    ASSERT_TRUE(timer);
    EXPECT_TRUE(user.run(std::chrono::seconds(5)));
    EXPECT_EQ(ticks, 2);
    desktop.stopTimer(*timer);

    // No loop is running here, so the request has to be kept until the next run, which must end on
    // it.
    desktop.quit();
    EXPECT_TRUE(user.run(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace desktop::contract
