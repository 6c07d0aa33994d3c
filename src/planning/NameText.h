#pragma once
// The number parts of the names the program gives: zero-padded date and time
// fields, and the "_2", "_3", ... that tell apart two things that would get
// the same name (two groups, two run folders).
#include <cstddef>
#include <string>
#include <string_view>

namespace orvalen {

// The decimal digits of a value from 0 up, with leading zeros to `width`; a
// value with more digits is written whole.
std::u16string ZeroPadded(long long value, std::size_t width);

// "{name}_{number}", for the second thing of that name on (number 2, 3, ...).
std::u16string NumberedName(std::u16string_view name, int number);

// Exactly the suffixes NumberedName adds: "_" and a number from 2 up,
// without leading zeros.
bool IsNumberedSuffix(std::u16string_view suffix);

// True for a text of the ASCII digits "0".."9" only, and not empty.
bool AllDigits(std::u16string_view text);

} // namespace orvalen
