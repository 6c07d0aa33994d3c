/*
 * Builds the text that tells the user which clips a merge leaves out and why. LeftOutMessage puts
 * a count line first, then one line for each listed clip with its reason from ReasonWord, and a
 * closing prompt. It only formats: the conditions come from a check made earlier, and nothing here
 * opens a clip.
 */
#include "ClipCheck.h"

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

} // namespace

std::u16string_view ReasonWord(ClipCondition condition) {
    switch (condition) {
    case ClipCondition::Sound:
        return u"sound";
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
    // The break goes before the line, so the text never ends in one, and an empty line gives a
    // blank row.
    const auto addLine = [&text](std::u16string_view line) { text.append(kLineBreak).append(line); };
    addLine(u"");
    const std::size_t listed = std::min(leftOut.size(), kListedClips);
    for (std::size_t i = 0; i < listed; ++i) {
        addLine(leftOut[i].path + u" (" + std::u16string(ReasonWord(leftOut[i].condition)) + u")");
    }
    // With 12 clips left out, 10 are named and this adds "and 2 more"; with 10 or fewer it adds
    // nothing.
    if (leftOut.size() > listed) addLine(u"and " + Number(leftOut.size() - listed) + u" more");
    addLine(u"");
    addLine(u"Press OK to merge the other clips.");
    return text;
}

} // namespace orvalen
