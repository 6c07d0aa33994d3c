#include "DateTime.h"

#include "AppError.h"
#include "NameText.h"
#include "Utf.h"

#include <string>

namespace orvalen {
namespace {

using namespace std::chrono;

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// The values appear as plain decimal numbers, joined by the separators of
// the user's regional settings, which the caller read: 2019/2/30 8:39:0.0.
[[noreturn]] void ThrowInvalidDateTime(const DateTimeSeparators& separators, long long year, long long month,
                                       long long day, long long hour, long long minute, long long second,
                                       long long millisecond) {
    auto number = [](long long value) { return Ascii(std::to_string(value)); };
    std::u16string text = number(year) + separators.date + number(month) + separators.date + number(day) + u" " +
                          number(hour) + separators.time + number(minute) + separators.time + number(second) +
                          separators.decimal + number(millisecond);
    throw AppError(ErrorKind::InvalidDate, text);
}

struct Fields {
    long long year;
    unsigned month;
    unsigned day;
    hh_mm_ss<milliseconds> time;
};

// The Gregorian calendar repeats itself every 400 years, which are exactly
// 146097 days. Moving a far-off day by whole cycles into the range that
// std::chrono's calendar holds keeps month and day exact and lets the year
// be told even for shifts of thousands of centuries.
constexpr long long kDaysPer400Years = 146097;

// `day_number` counts days from 1970-01-01, any 64-bit value; `time_of_day`
// lies within the day.
Fields Split(long long day_number, milliseconds time_of_day) {
    const long long cycles = day_number / kDaysPer400Years;
    const long long count = day_number - cycles * kDaysPer400Years;
    const year_month_day date{sys_days(days(count))};
    return {static_cast<int>(date.year()) + cycles * 400, static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()), hh_mm_ss<milliseconds>(time_of_day)};
}

Fields Split(sys_time<milliseconds> value) {
    const sys_days day = floor<days>(value);
    return Split(day.time_since_epoch().count(), value - day);
}

// For a year of 1 to 9999 and a month of 1 to 12.
int DaysInMonth(int year, int month) {
    const year_month_day_last last{std::chrono::year(year),
                                   month_day_last(std::chrono::month(static_cast<unsigned>(month)))};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

} // namespace

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                        const DateTimeSeparators& separators) {
    // std::chrono::month and day keep only the low byte of their value (a
    // month 257 would read as January), so the ints are checked before any
    // of them is built.
    const bool valid_date = year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
                            day <= DaysInMonth(year, month);
    const bool valid = valid_date && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                       second <= 59 && millisecond >= 0 && millisecond <= 999;
    if (!valid) ThrowInvalidDateTime(separators, year, month, day, hour, minute, second, millisecond);
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
}

DateTime IncMinute(DateTime value, std::int64_t count, const DateTimeSeparators& separators) {
    // Whole days and the minutes left over are added apart: a count of
    // minutes near the 64-bit limits would overflow as milliseconds, while
    // the day number never does, and such a result is refused by its
    // year anyway.
    constexpr std::int64_t kMinutesPerDay = 24 * 60;
    const sys_days day = floor<days>(value);
    milliseconds time_of_day = value - day + minutes(count % kMinutesPerDay);
    const days carry = floor<days>(time_of_day);
    time_of_day -= carry;
    const long long day_number = day.time_since_epoch().count() + count / kMinutesPerDay + carry.count();
    // The years 1 to 9999 are one stretch of days, so comparing with its
    // ends decides; the calendar fields are needed for the message only,
    // and every clip of a run is shifted.
    constexpr long long kFirstDay = sys_days(std::chrono::year(kFirstYear) / January / 1).time_since_epoch().count();
    constexpr long long kPastLastDay =
        sys_days(std::chrono::year(kLastYear + 1) / January / 1).time_since_epoch().count();
    if (day_number < kFirstDay || day_number >= kPastLastDay) {
        const Fields fields = Split(day_number, time_of_day);
        ThrowInvalidDateTime(separators, fields.year, fields.month, fields.day, fields.time.hours().count(),
                             fields.time.minutes().count(), fields.time.seconds().count(),
                             fields.time.subseconds().count());
    }
    return sys_days(days(day_number)) + time_of_day;
}

std::u16string FormatGroupTime(DateTime value) {
    const Fields fields = Split(value);
    return ZeroPadded(fields.year, 4) + u"_" + ZeroPadded(fields.month, 2) + u"_" + ZeroPadded(fields.day, 2) + u"_" +
           ZeroPadded(fields.time.hours().count(), 2) + ZeroPadded(fields.time.minutes().count(), 2) +
           ZeroPadded(fields.time.seconds().count(), 2);
}

} // namespace orvalen
