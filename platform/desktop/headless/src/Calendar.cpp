/*
 * Checks, shifts and reads civil dates and times with the standard chrono calendar. parseCivilTime
 * cuts two texts into numbers with field and lets isValid decide whether they name a real moment;
 * isValid and later both turn the date part into a chrono date through dayOf. Nothing here keeps
 * state, and later checks nothing itself, so it relies on a time that isValid accepts.
 */
#include "Calendar.h"

namespace desktop::headless {
namespace {

using namespace std::chrono;

year_month_day dayOf(const CivilTime& time) {
    return year{time.year} / month{static_cast<unsigned>(time.month)} /
           day{static_cast<unsigned>(time.day)};
}

// The number that `count` decimal digits at `at` of `text` spell.
std::optional<int> field(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

bool isValid(const CivilTime& time) {
    // The range checks come before dayOf because chrono's month and day leave their value
    // unspecified when given more than 255. ok() then refuses days that the month lacks:
    // 2023-02-29 fails, 2024-02-29 passes.
    return time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= 31 && dayOf(time).ok() && time.hour >= 0 &&
           time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59;
}

CivilTime later(const CivilTime& time, milliseconds elapsed) {
    sys_seconds start =
        sys_days{dayOf(time)} + hours{time.hour} + minutes{time.minute} + seconds{time.second};
    // Part seconds are dropped: 2023-12-31 23:59:59 plus 1500 ms moves on by one second, so endDay
    // becomes 2024-01-01 and clock 00:00:00.
    sys_seconds end = start + floor<seconds>(elapsed);
    sys_days endDay = floor<days>(end);
    year_month_day date{endDay};
    hh_mm_ss clock{end - endDay};
    return CivilTime{static_cast<int>(date.year()),
                     static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())),
                     static_cast<int>(clock.hours().count()),
                     static_cast<int>(clock.minutes().count()),
                     static_cast<int>(clock.seconds().count())};
}

std::optional<CivilTime> parseCivilTime(std::string_view date, std::string_view time) {
    // The size is tested first so that the indexing after it stays within the text.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return std::nullopt;
    }
    auto yearField = field(date, 0, 4);
    auto monthField = field(date, 5, 2);
    auto dayField = field(date, 8, 2);
    if (!yearField || !monthField || !dayField) {
        return std::nullopt;
    }
    CivilTime result{*yearField, *monthField, *dayField, 0, 0, 0};
    if (!time.empty()) {
        if (time.size() != 8 || time[2] != ':' || time[5] != ':') {
            return std::nullopt;
        }
        auto hourField = field(time, 0, 2);
        auto minuteField = field(time, 3, 2);
        auto secondField = field(time, 6, 2);
        if (!hourField || !minuteField || !secondField) {
            return std::nullopt;
        }
        result.hour = *hourField;
        result.minute = *minuteField;
        result.second = *secondField;
    }
    if (!isValid(result)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace desktop::headless
