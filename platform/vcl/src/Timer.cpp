/*
 * Keeps one desktop timer in step with three properties: enabled, interval and handler. Each
 * setter stores its value and leaves the rest to UpdateTimer, which starts a timer only when all
 * three allow it, and a tick then raises the handler through GuardEvent. The destructor stops the
 * timer because its callback holds a bare this.
 */
#include "vcl/Timer.h"

#include "Dispatch.h"
#include "vcl/Design.h"

namespace vcl {

namespace {

// A design can name the timer.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterClass<TTimer>("TTimer");
    return true;
}();

}  // namespace

TTimer::~TTimer() {
    Stop();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        UpdateTimer();
    }
}

void TTimer::SetInterval(std::uint16_t interval) {
    if (interval != interval_) {
        interval_ = interval;
        UpdateTimer();
    }
}

// Makes no comparison, unlike the other two setters, so even the same handler restarts a running
// timer.
void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

bool TTimer::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "Enabled") {
        SetEnabled(value.AsBoolean());
    } else if (name == "Interval") {
        const std::int32_t interval = value.AsInteger();
        // Checked before the narrowing cast, where 65536 would become 0, the interval that means
        // no timer.
        if (interval < 0 || interval > 0xFFFF) {
            value.Fail("interval out of range");
        }
        SetInterval(static_cast<std::uint16_t>(interval));
    } else if (name == "OnTimer") {
        SetOnTimer(reader.Method<TNotifyEvent>(value));
    } else {
        return TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

void TTimer::UpdateTimer() {
    Stop();
    if (interval_ == 0 || !enabled_ || !onTimer_) {
        return;
    }
    timer_ =
        desktop::current().startTimer(std::chrono::milliseconds(interval_), [this] { Tick(); });
    if (!timer_) {
        throw EOutOfResources("Not enough timers available");
    }
}

void TTimer::Stop() {
    if (timer_) {
        desktop::current().stopTimer(*timer_);
        timer_.reset();
    }
}

void TTimer::Tick() {
    detail::GuardEvent([this] { Raise(onTimer_, this); });
}

}  // namespace vcl
