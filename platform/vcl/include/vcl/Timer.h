#pragma once

// A repeating timer of the desktop. It ticks while it is enabled, its interval is not 0 and
// OnTimer is assigned. A change of Interval to another value starts the count anew; the same
// value changes nothing. When the desktop has no timer left, EOutOfResources "Not enough
// timers available" is raised and the timer stays without ticks.

#include <cstdint>
#include <optional>

#include "desktop/Desktop.h"
#include "vcl/Component.h"

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;
    std::string_view ClassName() const override { return "TTimer"; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Milliseconds.
    std::uint16_t Interval() const { return interval_; }
    void SetInterval(std::uint16_t interval);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    // Whether the desktop counts for it now.
    bool Running() const { return timer_.has_value(); }

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    void UpdateTimer();
    void Stop();
    void Tick();

    bool enabled_ = true;
    std::uint16_t interval_ = 1000;
    TNotifyEvent onTimer_;
    std::optional<desktop::TimerId> timer_;
};

}  // namespace vcl
