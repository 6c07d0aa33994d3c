#include "RunTexts.h"

#include "ListedLines.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalen {
namespace {

void AddLeftOutLines(std::u16string& text, const std::vector<LeftOutClip>& leftOut) {
    AddListedLines(text, leftOut.size(), [&leftOut](std::size_t i) {
        return leftOut[i].path + u" (" + std::u16string(ReasonWord(leftOut[i].condition)) + u")";
    });
}

std::u16string LeftOutHeading(std::size_t leftOut, std::size_t total) {
    return Number(leftOut) + u" of " + Number(total) + u" clips cannot be merged and will be left out:";
}

std::u16string KeptText(const ClipLength& length) {
    const auto whole = static_cast<std::size_t>(std::llround(length.Whole().count()));
    const std::size_t kept = length.keptTicks == length.wholeTicks
                                 ? whole
                                 : std::min(whole, static_cast<std::size_t>(std::floor(length.Kept().count())));
    return u"cut short: " + Number(kept) + u" of " + Number(whole) + u" s kept";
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
    std::u16string text = LeftOutHeading(leftOut.size(), total);
    AddLeftOutLines(text, leftOut);
    AddLine(text, u"");
    AddLine(text, u"Press OK to merge the other clips.");
    return text;
}

std::u16string RunQuestion(const std::vector<LeftOutClip>& leftOut, const std::vector<CutShortClip>& cutShort,
                           std::size_t total) {
    if (cutShort.empty()) return LeftOutMessage(leftOut, total);
    std::u16string text;
    if (!leftOut.empty()) {
        text = LeftOutHeading(leftOut.size(), total);
        AddLeftOutLines(text, leftOut);
        AddLine(text, u"");
        AddLine(text, u"");
    }
    text += Number(cutShort.size()) + u" of " + Number(total) +
            u" clips are cut short and will be merged with what they hold:";
    AddListedLines(text, cutShort.size(), [&cutShort](std::size_t i) {
        return cutShort[i].path + u" (" + KeptText(cutShort[i].length) + u")";
    });
    AddLine(text, u"");
    AddLine(text, leftOut.empty() ? u"Press OK to merge the clips." : u"Press OK to merge the other clips.");
    return text;
}

std::u16string NoneMergeableMessage(const std::vector<LeftOutClip>& leftOut) {
    std::u16string text = u"None of the " + Number(leftOut.size()) + u" clips can be merged:";
    AddLeftOutLines(text, leftOut);
    return text;
}

} // namespace orvalen
