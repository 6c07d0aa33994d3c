// Dates: building, shifting and formatting a date-time against the
// days-from-civil arithmetic, over all int inputs.
#include "AppError.h"
#include "CalendarReference.h"
#include "DateTime.h"
#include "ErrorTexts.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Utf.h"

#include <cstdint>
#include <optional>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

// The error text, or nullopt when the call returns.
template <typename Call> std::optional<std::string> ErrorOf(Call&& call) {
    try {
        call();
    } catch (const AppError& error) {
        return ToUtf8(ErrorText(error));
    }
    return std::nullopt;
}

// Any int, or, for half the bytes, one near the field's range so that
// valid dates come up often.
int Field(FuzzInput& input, int first, int last) {
    const std::uint8_t how = input.Byte();
    if (how < 0x80) return input.Int32();
    return first - 2 + static_cast<int>(input.Uint32() % static_cast<std::uint32_t>(last - first + 5));
}

// The separators that ReferenceInvalidText spells.
const DateTimeSeparators kSlashColonDot{u"/", u":", u"."};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int year = Field(input, 1, 9999);
    const int month = Field(input, 1, 12);
    const int day = Field(input, 1, 31);
    const int hour = Field(input, 0, 23);
    const int minute = Field(input, 0, 59);
    const int second = Field(input, 0, 59);
    const int millisecond = Field(input, 0, 999);
    const auto values = [&] {
        return std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
               std::to_string(hour) + " " + std::to_string(minute) + " " + std::to_string(second) + " " +
               std::to_string(millisecond);
    };

    DateTime start{};
    const std::optional<std::string> error =
        ErrorOf([&] { start = EncodeDateTime(year, month, day, hour, minute, second, millisecond, kSlashColonDot); });
    if (!ReferenceIsValid(year, month, day, hour, minute, second, millisecond)) {
        Check(error == ReferenceInvalidText(year, month, day, hour, minute, second, millisecond),
              "EncodeDateTime refuses values outside the calendar, naming them",
              [&] { return values() + " gave " + error.value_or("no error"); });
        return 0;
    }
    Check(!error, "EncodeDateTime takes every date and time of the calendar",
          [&] { return values() + " gave " + error.value_or(""); });
    const std::int64_t start_ms = ReferenceMilliseconds(year, month, day, hour, minute, second, millisecond);
    Check(start.time_since_epoch().count() == start_ms, "EncodeDateTime counts days from the civil date", values);
    Check(FormatGroupTime(start) == ReferenceGroupTime(start_ms), "FormatGroupTime spells the date and time", values);

    // Any 64-bit count of minutes, or, for half the bytes, one an hour
    // offset of 32 bits can give.
    const std::int64_t count = input.Byte() < 0x80 ? input.Int64() : std::int64_t{input.Int32()} * 60;
    const auto shift = [&] { return values() + " shifted by " + std::to_string(count) + " minutes"; };
    DateTime shifted{};
    const std::optional<std::string> shift_error = ErrorOf([&] { shifted = IncMinute(start, count, kSlashColonDot); });

    // The shifted time in whole minutes since 1970 and the rest, in 128
    // bits, which hold any sum of the two.
    __extension__ using Int128 = __int128;
    const std::int64_t start_minutes = FloorDiv(start_ms, 60000);
    const std::int64_t rest_ms = start_ms - start_minutes * 60000;
    const Int128 minutes = Int128{start_minutes} + count;
    const Int128 day_count = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const auto minute_of_day = static_cast<std::int64_t>(minutes - day_count * 1440);
    const CivilDate date = CivilFromDays(static_cast<std::int64_t>(day_count));
    if (date.year < 1 || date.year > 9999) {
        Check(shift_error == ReferenceInvalidText(date.year, date.month, date.day, minute_of_day / 60,
                                                  minute_of_day % 60, rest_ms / 1000, rest_ms % 1000),
              "IncMinute refuses a result outside the years 1 to 9999, naming it",
              [&] { return shift() + " gave " + shift_error.value_or("no error"); });
        return 0;
    }
    Check(!shift_error, "IncMinute shifts within the years 1 to 9999",
          [&] { return shift() + " gave " + shift_error.value_or(""); });
    const auto shifted_ms = static_cast<std::int64_t>(minutes * 60000 + rest_ms);
    Check(shifted.time_since_epoch().count() == shifted_ms, "IncMinute shifts by exact minutes", shift);
    Check(FormatGroupTime(shifted) == ReferenceGroupTime(shifted_ms), "FormatGroupTime spells the shifted time", shift);
    return 0;
}
