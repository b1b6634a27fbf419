/*
 * Takes paths apart at '/', tests for regular files, and converts between calendar dates and
 * TDateTime day numbers. Dates pass through a count of days from 1 January 1970, which
 * kDateTimeEpoch shifts so that day 0 is 30 December 1899. Only FileExists asks the file system;
 * the other path functions work on the text alone.
 */
#include "vcl/SysUtils.h"

#include <sys/stat.h>

#include <cmath>
#include <optional>

#include "desktop/Desktop.h"
#include "win16/Profile.h"

namespace vcl {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted to round down: year -1 gives
    // era -1 and year 399 of it.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: that day gives 0 and 1 January gives 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1 January 1970 the era is 4 and the day of era
    // 135080, together 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing, so the last day of an era, 146096, still gives year
    // 399 and not 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula above: day 306 gives shifted month 10, which is January, day 1.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// 30 December 1899 counted from 1 January 1970.
constexpr std::int64_t kDateTimeEpoch = -25569;

std::size_t lastSeparator(std::string_view path) {
    return path.rfind('/');
}

}  // namespace

bool FileExists(const std::string& path) {
    // When there is a stored copy, that file is tested in place of path. A directory does not
    // count as existing.
    const std::optional<std::string> stored = win16::StoredCopy(path);
    struct stat status {};
    return ::stat(stored.value_or(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string ExtractFilePath(std::string_view path) {
    // The slash stays with the path, so path and file name join to the original: "dir/" and
    // "a.txt".
    const std::size_t separator = lastSeparator(path);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = lastSeparator(path);
    // A dot before the last slash belongs to a directory: "dir.d/file" has no extension and gets
    // the new one appended.
    const bool hasExtension =
        dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
    std::string result(hasExtension ? path.substr(0, dot) : path);
    result += extension;
    return result;
}

TDateTime Date() {
    const desktop::CivilTime now = desktop::current().localTime();
    return EncodeDate(static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.month),
                      static_cast<std::uint16_t>(now.day));
}

TDateTime EncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    // A whole number, midnight of that day: 1 January 1970 gives 25569.
    return static_cast<TDateTime>(daysFromCivil(year, month, day) - kDateTimeEpoch);
}

void DecodeDate(TDateTime date, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
    // floor drops the time of day, so 25569.75 is still 1 January 1970.
    const auto days = static_cast<std::int64_t>(std::floor(date)) + kDateTimeEpoch;
    std::int64_t civilYear = 0;
    unsigned civilMonth = 0;
    unsigned civilDay = 0;
    civilFromDays(days, civilYear, civilMonth, civilDay);
    year = static_cast<std::uint16_t>(civilYear);
    month = static_cast<std::uint16_t>(civilMonth);
    day = static_cast<std::uint16_t>(civilDay);
}

}  // namespace vcl
