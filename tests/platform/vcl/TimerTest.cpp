/*
 * Runs timers on the fake desktop, where the tests move the clock with advance, so tick times are
 * exact and nothing waits in real time. The fixture's handler records the desktop's time in
 * milliseconds at each tick, and the tests compare that list or its length after each step.
 */
#include "vcl/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "testsupport/VclTest.h"
#include "vcl/Exceptions.h"

namespace vcl::test {
namespace {

using std::chrono::milliseconds;

class Timers : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        timer_ = new TTimer(nullptr);
        // A new timer starts enabled, which the last test relies on, so it is switched off until a
        // test wants ticks.
        timer_->SetEnabled(false);
        timer_->SetOnTimer([this](TObject* sender) {
            EXPECT_EQ(sender, timer_);
            ticks.push_back(screen().now().count());
        });
    }
    void TearDown() override {
        delete timer_;
        VclTest::TearDown();
    }
    TTimer& timer() { return *timer_; }
    std::vector<long> ticks;

private:
    TTimer* timer_ = nullptr;
};

TEST_F(Timers, TicksOnlyWhileEnabledWithAnIntervalAndAHandler) {
    timer().SetInterval(100);
    screen().advance(milliseconds(300));
    EXPECT_TRUE(ticks.empty());
    timer().SetEnabled(true);
    screen().advance(milliseconds(250));
    // The count starts when the timer is enabled at 300, which gives 400 and 500; the clock stops
    // at 550, short of a third tick.
    EXPECT_EQ(ticks, (std::vector<long>{400, 500}));

    timer().SetOnTimer(nullptr);
    EXPECT_FALSE(timer().Running());
    TTimer unassigned(nullptr);
    EXPECT_FALSE(unassigned.Running());
}

TEST_F(Timers, SameIntervalKeepsTheCountAnotherStartsItAnewAndZeroStops) {
    timer().SetInterval(1000);
    timer().SetEnabled(true);
    screen().advance(milliseconds(600));
    // Setting the same value 600 ms into the count must not restart it, or the tick would come at
    // 1600 instead of 1000.
    timer().SetInterval(1000);
    screen().advance(milliseconds(400));
    EXPECT_EQ(ticks, (std::vector<long>{1000}));

    screen().advance(milliseconds(600));
    // A different value at 1600 drops the 600 ms already waited, so the next tick is due at 1600 +
    // 500 = 2100.
    timer().SetInterval(500);
    screen().advance(milliseconds(499));
    EXPECT_EQ(ticks.size(), 1u);
    screen().advance(milliseconds(1));
    EXPECT_EQ(ticks.back(), 2100);

    timer().SetInterval(0);
    EXPECT_FALSE(timer().Running());
    EXPECT_TRUE(timer().Enabled());
    screen().advance(milliseconds(70000));
    EXPECT_EQ(ticks.size(), 2u);
    // This value is above 32767, so an interval held in a signed 16-bit number would not survive
    // it.
    timer().SetInterval(65436);
    screen().advance(milliseconds(65436));
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(Timers, RefusedTimerRaisesAndStaysWithoutTicks) {
    timer().SetInterval(100);
    screen().timerLimit = 0;
    try {
        timer().SetEnabled(true);
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const EOutOfResources& error) {
        EXPECT_EQ(error.Message(), "Not enough timers available");
    }
    // Enabled keeps what was asked for, while Running tells whether the timer really counts; a
    // refusal makes the two differ.
    EXPECT_TRUE(timer().Enabled());
    EXPECT_FALSE(timer().Running());
    screen().advance(milliseconds(1000));
    EXPECT_TRUE(ticks.empty());

    screen().timerLimit.reset();
    // The new interval makes another attempt, and since Enabled is still true it needs no second
    // SetEnabled.
    timer().SetInterval(200);
    EXPECT_TRUE(timer().Running());
}

TEST_F(Timers, TickMayChangeTheIntervalOrFreeTheTimer) {
    auto* phases = new TTimer(nullptr);
    phases->SetInterval(50);
    phases->SetTag(0);
    std::vector<std::int32_t> seen;
    phases->SetOnTimer([&](TObject* sender) {
        auto* self = static_cast<TTimer*>(sender);
        seen.push_back(self->Tag());
        if (self->Tag() == 0) {
            self->SetInterval(600);
            self->SetTag(1);
        } else {
            // This must be the last statement: the handler belongs to the timer, so its captures
            // may be gone afterwards.
            delete self;
        }
    });
    // Ticks fall at 50 and 650; the last 1000 ms would bring a third if the freed timer still ran.
    screen().advance(milliseconds(50 + 600 + 1000));
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(screen().runningTimers(), 0u);
}

}  // namespace
}  // namespace vcl::test
