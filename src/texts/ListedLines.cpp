/*
 * Appends lines to a message, each led by its line break, and cuts a long list short.
 */
#include "ListedLines.h"

#include "Utf.h"

#include <algorithm>

namespace orvalen {

std::u16string Number(std::size_t value) { return Ascii(std::to_string(value)); }

void AddLine(std::u16string& text, std::u16string_view line) { text.append(u"\r\n").append(line); }

void AddListedLines(std::u16string& text, std::size_t count, const std::function<std::u16string(std::size_t)>& line) {
    AddLine(text, u"");
    const std::size_t listed = std::min(count, kListedLines);
    for (std::size_t i = 0; i < listed; ++i)
        AddLine(text, line(i));
    // Of 13 items, ten are listed and this line says "and 3 more"; exactly ten give no such line.
    if (count > listed) AddLine(text, u"and " + Number(count - listed) + u" more");
}

} // namespace orvalen
