#pragma once
// The separators that the program's date-and-time error text is spelt with.
#include <string>
#include <utility>

namespace orvalen {

// No default: every holder says which separators it means (the user's
// regional settings, RegionalSettings.h, or a test's own).
struct DateTimeSeparators {
    DateTimeSeparators(std::u16string dateSeparator, std::u16string timeSeparator, std::u16string decimalSeparator)
        : date(std::move(dateSeparator)), time(std::move(timeSeparator)), decimal(std::move(decimalSeparator)) {}

    std::u16string date;
    std::u16string time;
    std::u16string decimal;

    friend bool operator==(const DateTimeSeparators&, const DateTimeSeparators&) = default;
};

} // namespace orvalen
