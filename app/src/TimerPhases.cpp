#include <cstdint>
#include <string>

#include "app/IntervalRule.h"
#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"
#include "win16/Resources.h"
#include "win16/Types.h"
#include "win16/Windows.h"

namespace app {

namespace {

constexpr std::int32_t kSplashPhase = 0;
constexpr std::int32_t kShiftPhase = 1;
constexpr std::int32_t kCheckPhase = 2;

}  // namespace

// Only the low 16 bits of Tag name the phase. When no timer is left for a new interval, the
// host's error ends the handler there: the phase does not advance, and the timer, stopped by
// the refusal, gives no more ticks.
void TForm1::Timer1Timer(vcl::TObject*) {
    switch (static_cast<std::uint16_t>(Timer1->Tag())) {
        case kSplashPhase:
            Timer1->SetInterval(timerInterval(ShiftTime));
            win16::ShowWindow(vcl::Application.Handle(), win16::SW_HIDE);
            Hide();
            Timer1->SetTag(kShiftPhase);
            break;
        case kShiftPhase:
            ReAddTrayIcon();
            Timer1->SetInterval(timerInterval(CheckTime));
            Timer1->SetTag(kCheckPhase);
            break;
        default:
            break;
    }
    if (DateIcon) {
        ShowDateIcon();
    }
}

// Without a tray icon (it freed itself when the session was to end) no page is shown, so
// LastDay keeps naming the day whose page the tray showed last.
void TForm1::ShowDateIcon() {
    if (TrayIcon1 == nullptr) {
        return;
    }
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    vcl::DecodeDate(vcl::Date(), year, month, day);
    if (day == LastDay) {
        return;
    }
    LastDay = day;
    const std::string name = "Day" + std::to_string(day);
    TrayIcon1->Icon()->SetHandle(win16::LoadIcon(win16::ProgramInstance(), name.c_str()));
    ReAddTrayIcon();
}

}  // namespace app
