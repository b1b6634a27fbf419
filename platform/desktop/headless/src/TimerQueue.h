#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace desktop::headless {

// Repeating timers on the virtual clock. Ids grow with every start, so among timers due at
// the same moment the smaller id was started first and ticks first.
class TimerQueue {
public:
    explicit TimerQueue(std::optional<std::size_t> limit) : limit_(limit) {}

    std::optional<TimerId> start(std::chrono::milliseconds now, std::chrono::milliseconds interval,
                                 std::function<void()> tick);
    void stop(TimerId id) { timers_.erase(id); }

    struct Tick {
        std::chrono::milliseconds at;
        std::function<void()> handler;
    };
    // The first tick due no later than `until`, with its timer already moved on to its next
    // tick, so that the handler may stop or restart it; std::nullopt when none is due.
    std::optional<Tick> takeDue(std::chrono::milliseconds until);

    std::vector<TimerView> views() const;

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds due;
        std::function<void()> tick;
    };

    std::optional<std::size_t> limit_;
    std::map<TimerId, Timer> timers_;
    TimerId lastId_ = 0;
};

}  // namespace desktop::headless
