#include "WildcardMatch.h"

#include <cstddef>

namespace orvalen {
namespace {

bool SameLetter(char16_t a, char16_t b) { return a == b || FoldCase(a) == FoldCase(b); }

// One pass with a single back-track point: on a mismatch the last "*" takes
// one more character, so the match never takes more than the product of the
// two lengths and needs no recursion.
bool MatchesWholeName(std::u16string_view name, std::u16string_view mask) {
    constexpr std::size_t kNoStar = std::u16string_view::npos;
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starInMask = kNoStar;
    std::size_t starInName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starInMask = m++;
            starInName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starInMask != kNoStar) {
            m = starInMask + 1;
            n = ++starInName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);    // Latin-1 small letters
    if (c == 0xFF) return 0x178;                                           // y with diaeresis
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20); // Greek small letters
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);               // Cyrillic small letters
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);               // Cyrillic with marks
    return c;
}

bool MatchesWildcard(std::u16string_view name, std::u16string_view mask) {
    if (MatchesWholeName(name, mask)) return true;
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == u".*") {
        return MatchesWholeName(name, mask.substr(0, mask.size() - 2));
    }
    return false;
}

} // namespace orvalen
