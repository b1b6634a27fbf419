#pragma once

// Method references: an event is a routine bound to an object, raised only when assigned.
// A handler may destroy the object that raised it, so the reference is copied before the
// call and nothing of the raising object is touched afterwards.

#include <cstdint>
#include <functional>
#include <utility>

namespace vcl {

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

enum class TShiftFlag : std::uint8_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};

// A set of keyboard and mouse state flags.
class TShiftState {
public:
    TShiftState() = default;
    TShiftState& Include(TShiftFlag flag) {
        bits_ = static_cast<std::uint8_t>(bits_ | static_cast<std::uint8_t>(flag));
        return *this;
    }
    bool Contains(TShiftFlag flag) const { return (bits_ & static_cast<std::uint8_t>(flag)) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TShiftState&) const = default;

private:
    std::uint8_t bits_ = 0;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       std::int16_t X, std::int16_t Y)>;

template <class Event, class... Args>
void Raise(const Event& event, Args&&... args) {
    if (event) {
        Event handler = event;
        handler(std::forward<Args>(args)...);
    }
}

}  // namespace vcl
