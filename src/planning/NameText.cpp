/*
 * Builds names from decimal numbers and recognises the numbered ones again by their characters
 * alone, without turning them back into an integer.
 */
#include "NameText.h"

#include "Utf.h"

namespace orvalen {

std::u16string ZeroPadded(long long value, std::size_t width) {
    std::u16string text = Ascii(std::to_string(value));
    if (text.size() < width) text.insert(0, width - text.size(), u'0');
    return text;
}

std::u16string NumberedName(std::u16string_view name, int number) {
    return std::u16string(name) + u"_" + Ascii(std::to_string(number));
}

bool IsNumberedSuffix(std::u16string_view suffix) {
    if (suffix.size() < 2 || suffix[0] != u'_') return false;
    const std::u16string_view number = suffix.substr(1);
    // Compared as text, so a number too long for an int still passes: "_10" fits, "_1" and "_02"
    // do not.
    return AllDigits(number) && number[0] != u'0' && number != u"1";
}

bool AllDigits(std::u16string_view text) {
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return !text.empty();
}

} // namespace orvalen
