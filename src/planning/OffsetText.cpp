/*
 * Reads a signed 32-bit integer strictly, one character at a time; a blank or a stray letter
 * anywhere fails with the whole text as the error's subject.
 */
#include "OffsetText.h"

#include "AppError.h"

#include <limits>

namespace orvalen {

std::int32_t StrToInt(std::u16string_view text) {
    auto fail = [&]() -> std::int32_t {
        throw AppError(ErrorKind::InvalidInteger, std::u16string(text));
    };
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Catches an empty text and a lone sign alike.
    if (i == text.size()) return fail();
    // Accumulate as a negative number so that the most negative value fits.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return fail();
        value = value * 10 - (text[i] - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value < std::numeric_limits<std::int32_t>::min()) return fail();
    }
    if (!negative) {
        // "2147483648" gets through the loop as -2147483648, but has no positive 32-bit
        // counterpart.
        if (-value > std::numeric_limits<std::int32_t>::max()) return fail();
        value = -value;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace orvalen
