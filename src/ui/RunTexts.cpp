#include "RunTexts.h"

#include "Utf.h"

#include <algorithm>
#include <string>

namespace orvalen {
namespace {

// The message lists this many clips by name; a card with hundreds of
// damaged clips would otherwise give a box taller than the screen.
constexpr std::size_t kListedClips = 10;

constexpr std::u16string_view kLineBreak = u"\r\n";

std::u16string Number(std::size_t value) { return Ascii(std::to_string(value)); }

void AddLine(std::u16string& text, std::u16string_view line) { text.append(kLineBreak).append(line); }

// The empty line after the heading, then the clips by name.
void AddLeftOutLines(std::u16string& text, const std::vector<LeftOutClip>& leftOut) {
    AddLine(text, u"");
    const std::size_t listed = std::min(leftOut.size(), kListedClips);
    for (std::size_t i = 0; i < listed; ++i) {
        AddLine(text, leftOut[i].path + u" (" + std::u16string(ReasonWord(leftOut[i].condition)) + u")");
    }
    if (leftOut.size() > listed) AddLine(text, u"and " + Number(leftOut.size() - listed) + u" more");
}

} // namespace

std::u16string_view ReasonWord(ClipCondition condition) {
    switch (condition) {
    case ClipCondition::Intact:
        return u"intact";
    case ClipCondition::CutShort:
        return u"cut short";
    case ClipCondition::Missing:
        return u"missing";
    case ClipCondition::Empty:
        return u"empty";
    case ClipCondition::Unreadable:
        return u"unreadable";
    case ClipCondition::Damaged:
        return u"damaged";
    }
    return u"";
}

std::u16string LeftOutMessage(const std::vector<LeftOutClip>& leftOut, std::size_t total) {
    std::u16string text =
        Number(leftOut.size()) + u" of " + Number(total) + u" clips cannot be merged and will be left out:";
    AddLeftOutLines(text, leftOut);
    AddLine(text, u"");
    AddLine(text, u"Press OK to merge the other clips.");
    return text;
}

std::u16string NoneMergeableMessage(const std::vector<LeftOutClip>& leftOut) {
    std::u16string text = u"None of the " + Number(leftOut.size()) + u" clips can be merged:";
    AddLeftOutLines(text, leftOut);
    return text;
}

} // namespace orvalen
