#include "RunTexts.h"

#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace orvalen {
namespace {

// The message lists this many clips by name; a card with hundreds of
// damaged clips would otherwise give a box taller than the screen.
constexpr std::size_t kListedClips = 10;

constexpr std::u16string_view kLineBreak = u"\r\n";

std::u16string Number(std::size_t value) { return Ascii(std::to_string(value)); }

void AddLine(std::u16string& text, std::u16string_view line) { text.append(kLineBreak).append(line); }

// The empty line after the heading, then the first clips, one a line.
template <typename Clip>
void AddClipLines(std::u16string& text, const std::vector<Clip>& clips,
                  const std::function<std::u16string(const Clip&)>& line) {
    AddLine(text, u"");
    const std::size_t listed = std::min(clips.size(), kListedClips);
    for (std::size_t i = 0; i < listed; ++i)
        AddLine(text, line(clips[i]));
    if (clips.size() > listed) AddLine(text, u"and " + Number(clips.size() - listed) + u" more");
}

void AddLeftOutLines(std::u16string& text, const std::vector<LeftOutClip>& leftOut) {
    AddClipLines<LeftOutClip>(text, leftOut, [](const LeftOutClip& clip) {
        return clip.path + u" (" + std::u16string(ReasonWord(clip.condition)) + u")";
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
        text.append(kLineBreak);
    }
    text += Number(cutShort.size()) + u" of " + Number(total) +
            u" clips are cut short and will be merged with what they hold:";
    AddClipLines<CutShortClip>(
        text, cutShort, [](const CutShortClip& clip) { return clip.path + u" (" + KeptText(clip.length) + u")"; });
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
