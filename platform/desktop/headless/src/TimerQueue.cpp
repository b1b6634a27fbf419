/*
 * Keeps repeating timers in a map ordered by id and hands out their ticks one at a time; the
 * caller advances the clock and runs the handlers.
 */
#include "TimerQueue.h"

#include <stdexcept>

namespace desktop::headless {

std::optional<TimerId> TimerQueue::start(std::chrono::milliseconds now,
                                         std::chrono::milliseconds interval,
                                         std::function<void()> tick) {
    // A zero interval would leave `due` in place, and a caller draining takeDue() would never
    // finish.
    if (interval.count() <= 0) {
        throw std::invalid_argument("a timer needs an interval of at least 1 ms");
    }
    if (limit_ && timers_.size() >= *limit_) {
        return std::nullopt;
    }
    ++lastId_;
    timers_.emplace(lastId_, Timer{interval, now + interval, std::move(tick)});
    return lastId_;
}

std::optional<TimerQueue::Tick> TimerQueue::takeDue(std::chrono::milliseconds until) {
    auto first = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        // The strict comparison keeps the smaller id when two are due together.
        if (it->second.due <= until &&
            (first == timers_.end() || it->second.due < first->second.due)) {
            first = it;
        }
    }
    if (first == timers_.end()) {
        return std::nullopt;
    }
    Timer& timer = first->second;
    // The handler is copied, so stop() may erase this entry while the handler runs.
    Tick tick{timer.due, timer.tick};
    timer.due += timer.interval;
    return tick;
}

std::vector<TimerView> TimerQueue::views() const {
    std::vector<TimerView> views;
    for (const auto& [id, timer] : timers_) {
        views.push_back(TimerView{id, timer.interval, timer.due});
    }
    return views;
}

}  // namespace desktop::headless
