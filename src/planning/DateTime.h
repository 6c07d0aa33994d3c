#pragma once
// The date-time of a clip's start: a proleptic Gregorian date with a time of
// day to the millisecond, limited to the years 1 to 9999.
#include "DateTimeSeparators.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace orvalen {

using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// Raises AppError "'%s' is not a valid date and time" for values outside the
// calendar (month 13, 30 February, hour 24, year 0, ...); the values appear
// as plain decimal numbers joined by `separators`: 2019/2/30 8:39:0.0.
DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                        const DateTimeSeparators& separators);

// Exact calendar arithmetic for any 64-bit count. A result before the year 1
// or after 9999 raises the same error as EncodeDateTime, naming the shifted
// date and time.
DateTime IncMinute(DateTime value, std::int64_t minutes, const DateTimeSeparators& separators);

// "yyyy_mm_dd_hhnnss", independent of regional settings.
std::u16string FormatGroupTime(DateTime value);

} // namespace orvalen
