/*
 * Reads a speed digit by digit and gives none at the first thing out of place.
 */
#include "TimelapseSpeed.h"

namespace orvalen {

std::optional<std::uint32_t> ParseTimelapseSpeed(std::u16string_view text) {
    if (text.size() < 2 || (text.back() != u'x' && text.back() != u'X')) return std::nullopt;
    const std::u16string_view digits = text.substr(0, text.size() - 1);
    std::uint64_t speed = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        speed = speed * 10 + static_cast<std::uint64_t>(c - u'0');
        // Checked at each digit, so a long text stops here before `speed` can overflow.
        if (speed > kLargestTimelapseSpeed) return std::nullopt;
    }
    if (speed == 0 || digits.front() == u'0') return std::nullopt;
    return static_cast<std::uint32_t>(speed);
}

} // namespace orvalen
