/*
 * Turns typed text or a number of hours into an entry of the offset table, which alone decides the
 * range.
 */
#include "GmtOffsets.h"

namespace orvalen {

std::optional<GmtOffset> FindGmtOffset(int hours) {
    for (const GmtOffset& offset : kGmtOffsets) {
        if (offset.hours == hours) return offset;
    }
    return std::nullopt;
}

std::optional<GmtOffset> ReadGmtOffset(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    // "-09" reads as 9 and finds -9; "-0" finds "+0"; "13" passes the digit checks but has no
    // entry.
    return FindGmtOffset(negative ? -value : value);
}

} // namespace orvalen
