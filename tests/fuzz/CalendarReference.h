#pragma once
// The proleptic Gregorian calendar by plain integer arithmetic, to hold the
// date-time code to: days are counted from 1970-01-01 through eras of 400
// years that start on 1 March, so leap days fall at the end of an era's
// year.
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvalen::fuzz {

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

inline std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    const std::int64_t y = year - (month <= 2);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

inline CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

inline bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

inline int DaysInMonth(std::int64_t year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The range a date and time must lie in, the years 1 to 9999.
inline bool ReferenceIsValid(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                             std::int64_t minute, std::int64_t second, std::int64_t millisecond) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, static_cast<int>(month))) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
           millisecond <= 999;
}

// Milliseconds since 1970-01-01 00:00:00.000 of a valid date and time.
inline std::int64_t ReferenceMilliseconds(std::int64_t year, int month, int day, int hour, int minute, int second,
                                          int millisecond) {
    return ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + millisecond;
}

// The program's error text with the separators that hosts without
// regional settings use.
inline std::string ReferenceInvalidText(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                        std::int64_t minute, std::int64_t second, std::int64_t millisecond) {
    auto n = [](std::int64_t value) { return std::to_string(value); };
    return "'" + n(year) + "/" + n(month) + "/" + n(day) + " " + n(hour) + ":" + n(minute) + ":" + n(second) + "." +
           n(millisecond) + "' is not a valid date and time";
}

// yyyy_mm_dd_hhnnss of a time within the years 1 to 9999.
inline std::u16string ReferenceGroupTime(std::int64_t milliseconds) {
    const std::int64_t days = FloorDiv(milliseconds, 86400000);
    const std::int64_t of_day = milliseconds - days * 86400000;
    const CivilDate date = CivilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld_%02d_%02d_%02lld%02lld%02lld", static_cast<long long>(date.year),
                  date.month, date.day, static_cast<long long>(of_day / 3600000),
                  static_cast<long long>(of_day / 60000 % 60), static_cast<long long>(of_day / 1000 % 60));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace orvalen::fuzz
