/*
 * Checks the calendar arithmetic behind the group times and the exact texts of its errors. A date
 * is encoded from its fields, shifted by a signed count of minutes and formatted; both the
 * encoding and the shift refuse a result outside the calendar or the years 1 to 9999, and name the
 * refused value with the separators they were given. Errors are compared as whole messages, so a
 * change of wording or of number format fails here as well. The conversion of signed integer texts
 * is tested at the end in the same way.
 */
#include "DateTime.h"
#include "AppError.h"
#include "ErrorTexts.h"
#include "OffsetText.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace orvalen {
namespace {

// The separators of en-US, the texts below are spelt with.
const DateTimeSeparators kSlashColonDot{u"/", u":", u"."};

// Turns both outcomes into text, so that one comparison covers them. The action's result is
// dropped, and an exception of another type than AppError passes through and fails the test.
std::string MessageOf(auto&& action) {
    try {
        action();
    } catch (const AppError& error) {
        return ToUtf8(ErrorText(error));
    }
    return "no error";
}

// The shift is in minutes and 64 bits wide; the tables write whole hours as a product, so 9 * 60
// is nine hours ahead.
struct ShiftCase {
    int year, month, day, hour, minute, second;
    std::int64_t minutes;
    std::u16string formatted;
};

void PrintTo(const ShiftCase& c, std::ostream* out) { *out << ToUtf8(c.formatted); }

class ShiftAndFormat : public testing::TestWithParam<ShiftCase> {};

// Encoding, shift and format run in one chain, so a failure may come from any of the three; the
// cases with a shift of 0 leave the arithmetic out.
TEST_P(ShiftAndFormat, CarriesAcrossTheCalendar) {
    const ShiftCase& c = GetParam();
    DateTime start = EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, kSlashColonDot);
    EXPECT_EQ(FormatGroupTime(IncMinute(start, c.minutes, kSlashColonDot)), c.formatted);
}

// The February cases tell the leap year rules apart: an hour after 23:30 on the 28th is the 29th
// in 2020 and in 2000, which 400 divides, but 1 March in 2019 and in 2100, which 100 divides and
// 400 does not. The cases with 17 seconds show that a shift in minutes leaves the seconds alone.
INSTANTIATE_TEST_SUITE_P(Examples, ShiftAndFormat,
                         testing::Values(ShiftCase{2019, 7, 18, 8, 39, 0, 9 * 60, u"2019_07_18_173900"},
                                         ShiftCase{2019, 7, 18, 20, 15, 0, 9 * 60, u"2019_07_19_051500"},
                                         ShiftCase{2019, 1, 1, 2, 0, 0, -5 * 60, u"2018_12_31_210000"},
                                         ShiftCase{2020, 2, 28, 23, 30, 0, 60, u"2020_02_29_003000"},
                                         ShiftCase{2019, 2, 28, 23, 30, 0, 60, u"2019_03_01_003000"},
                                         ShiftCase{2100, 2, 28, 23, 30, 0, 60, u"2100_03_01_003000"},
                                         ShiftCase{2000, 2, 28, 23, 30, 0, 60, u"2000_02_29_003000"},
                                         ShiftCase{2019, 7, 18, 8, 39, 17, 0, u"2019_07_18_083917"},
                                         ShiftCase{2019, 7, 18, 8, 39, 17, 9 * 60, u"2019_07_18_173917"},
                                         ShiftCase{1, 1, 1, 0, 0, 0, 0, u"0001_01_01_000000"},
                                         ShiftCase{9999, 12, 31, 23, 59, 59, 0, u"9999_12_31_235959"},
                                         ShiftCase{9999, 12, 31, 11, 0, 0, 12 * 60, u"9999_12_31_230000"},
                                         ShiftCase{1, 1, 1, 12, 0, 0, -12 * 60, u"0001_01_01_000000"}));

TEST(DateTime, InvalidValuesNameThemselvesWithTheSeparators) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* message;
    };
    // The message repeats the values as passed, without padding and with the milliseconds last. In
    // the cases on wrapping, 257 would become month 1, 274 day 18 and -255 month 1 if cut to eight
    // bits.
    const Case cases[] = {
        {2019, 2, 30, 8, 39, 0, "'2019/2/30 8:39:0.0' is not a valid date and time"},
        {2019, 13, 1, 0, 0, 0, "'2019/13/1 0:0:0.0' is not a valid date and time"},
        {2019, 0, 1, 0, 0, 0, "'2019/0/1 0:0:0.0' is not a valid date and time"},
        {2019, 7, 0, 0, 0, 0, "'2019/7/0 0:0:0.0' is not a valid date and time"},
        {2019, 4, 31, 0, 0, 0, "'2019/4/31 0:0:0.0' is not a valid date and time"},
        {2019, 2, 29, 0, 0, 0, "'2019/2/29 0:0:0.0' is not a valid date and time"},
        {1900, 2, 29, 0, 0, 0, "'1900/2/29 0:0:0.0' is not a valid date and time"},
        {2019, 7, 18, 24, 0, 0, "'2019/7/18 24:0:0.0' is not a valid date and time"},
        {2019, 7, 18, 8, 60, 0, "'2019/7/18 8:60:0.0' is not a valid date and time"},
        {2019, 7, 18, 8, 39, 60, "'2019/7/18 8:39:60.0' is not a valid date and time"},
        {0, 7, 18, 8, 39, 0, "'0/7/18 8:39:0.0' is not a valid date and time"},
        {2019, 99, 99, 99, 99, 99, "'2019/99/99 99:99:99.0' is not a valid date and time"},
        // Values that a byte-sized month or day would wrap into the calendar.
        {2019, 257, 1, 0, 0, 0, "'2019/257/1 0:0:0.0' is not a valid date and time"},
        {2019, 7, 274, 0, 0, 0, "'2019/7/274 0:0:0.0' is not a valid date and time"},
        {2019, -255, 1, 0, 0, 0, "'2019/-255/1 0:0:0.0' is not a valid date and time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            MessageOf([&] { EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, kSlashColonDot); }),
            c.message);
    }
    // The counterpart to the refusals: a real 29 February raises nothing.
    EXPECT_EQ(MessageOf([] { EncodeDateTime(2020, 2, 29, 0, 0, 0, 0, kSlashColonDot); }), "no error");
}

// The refused date is worked out in full before it is named: 20:00 plus nine hours is 5:00 on the
// first day of year 10000, and 2:30 less five hours is 21:30 on the last day of year 0.
TEST(DateTime, ShiftOutsideTheYearsOneTo9999IsAnError) {
    EXPECT_EQ(
        MessageOf([] { IncMinute(EncodeDateTime(9999, 12, 31, 20, 0, 0, 0, kSlashColonDot), 9 * 60, kSlashColonDot); }),
        "'10000/1/1 5:0:0.0' is not a valid date and time");
    EXPECT_EQ(
        MessageOf([] { IncMinute(EncodeDateTime(1, 1, 1, 2, 30, 0, 0, kSlashColonDot), -5 * 60, kSlashColonDot); }),
        "'0/12/31 21:30:0.0' is not a valid date and time");
    // The largest offset the conversion accepts still gives an exact text.
    const std::int64_t hours = std::numeric_limits<std::int32_t>::max();
    // The product needs the 64-bit type of hours, as it is about 129 thousand million. 2147483647
    // hours are 89478485 days and 7 hours, which takes 8:39 to 15:39.
    EXPECT_EQ(MessageOf([&] {
                  IncMinute(EncodeDateTime(2019, 7, 18, 8, 39, 0, 0, kSlashColonDot), hours * 60, kSlashColonDot);
              }),
              "'247003/4/26 15:39:0.0' is not a valid date and time");
    // Any 64-bit count of minutes is refused with the exact date it reaches,
    // which in milliseconds would be out of range.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // This value has no positive counterpart in 64 bits, so code that negates it to count
    // backwards would overflow.
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // Even the 519 minutes from midnight to 8:39 cannot be added to the largest count within 64
    // bits. Its remainder after whole days is 1087 minutes, or 18:07, which leads from 8:39 to
    // 2:46.
    EXPECT_EQ(
        MessageOf([&] { IncMinute(EncodeDateTime(2019, 7, 18, 8, 39, 0, 0, kSlashColonDot), most, kSlashColonDot); }),
        "'17536621479635/3/17 2:46:0.0' is not a valid date and time");
    EXPECT_EQ(
        MessageOf([&] { IncMinute(EncodeDateTime(2019, 7, 18, 8, 39, 0, 0, kSlashColonDot), least, kSlashColonDot); }),
        "'-17536621475597/11/18 14:31:0.0' is not a valid date and time");
}

// The three separators stand between date parts, between time parts and before the milliseconds;
// the space between date and time is fixed. They may be longer than one character.
TEST(DateTime, TheSeparatorsGivenJoinTheValues) {
    const DateTimeSeparators german{u".", u":", u","};
    EXPECT_EQ(MessageOf([&] { EncodeDateTime(2019, 2, 30, 8, 39, 0, 0, german); }),
              "'2019.2.30 8:39:0,0' is not a valid date and time");
    const DateTimeSeparators spelled{u" - ", u" h ", u" s "};
    // The start is valid, so the message comes from the shift, which uses the separators of its
    // own argument.
    EXPECT_EQ(MessageOf([&] { IncMinute(EncodeDateTime(9999, 12, 31, 20, 0, 0, 0, spelled), 9 * 60, spelled); }),
              "'10000 - 1 - 1 5 h 0 h 0 s 0' is not a valid date and time");
}

// Each end is tried from both sides, one minute apart: 22:59 plus an hour still fits while 23:00
// reaches year 10000, and 1:00 less an hour is the first minute while 0:59 falls into year 0.
TEST(DateTime, ShiftsReachTheFirstAndLastMinuteOfTheRangeExactly) {
    EXPECT_EQ(
        FormatGroupTime(IncMinute(EncodeDateTime(9999, 12, 31, 22, 59, 0, 0, kSlashColonDot), 60, kSlashColonDot)),
        u"9999_12_31_235900");
    EXPECT_EQ(FormatGroupTime(IncMinute(EncodeDateTime(1, 1, 1, 1, 0, 0, 0, kSlashColonDot), -60, kSlashColonDot)),
              u"0001_01_01_000000");
    EXPECT_EQ(
        MessageOf([] { IncMinute(EncodeDateTime(9999, 12, 31, 23, 0, 0, 0, kSlashColonDot), 60, kSlashColonDot); }),
        "'10000/1/1 0:0:0.0' is not a valid date and time");
    EXPECT_EQ(MessageOf([] { IncMinute(EncodeDateTime(1, 1, 1, 0, 59, 0, 0, kSlashColonDot), -60, kSlashColonDot); }),
              "'0/12/31 23:59:0.0' is not a valid date and time");
}

TEST(OffsetText, ConvertsSignedIntegers) {
    EXPECT_EQ(StrToInt(u"+9"), 9);
    EXPECT_EQ(StrToInt(u"-12"), -12);
    EXPECT_EQ(StrToInt(u"+0"), 0);
    EXPECT_EQ(StrToInt(u"7"), 7);
    // The digits alone, 2147483648, exceed the largest 32-bit value, so the sign has to be taken
    // into account before the range is judged.
    EXPECT_EQ(StrToInt(u"-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(StrToInt(u"2147483647"), std::numeric_limits<std::int32_t>::max());
    // Nothing is trimmed or skipped: a space in front, a letter behind, a second sign or a sign
    // without digits is refused, as is one past either end of the range. The message quotes the
    // text unchanged, so an empty one shows as two quotes.
    for (const char16_t* text : {u"", u"+", u"-", u"9h", u" 9", u"+-9", u"2147483648", u"-2147483649", u"\uFF19"}) {
        EXPECT_EQ(MessageOf([&] { StrToInt(text); }), "'" + ToUtf8(text) + "' is not a valid integer value");
    }
}

} // namespace
} // namespace orvalen
