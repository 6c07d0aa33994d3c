/*
 * Words the lengths and sizes of a Run for the user. Most of the care is in the rounding:
 * KeptOfWhole and SizeText choose its direction so that a shortened clip or an exceeded limit is
 * not hidden by it. The public functions put these parts into fixed sentences.
 */
#include "RunStatements.h"

#include "ListedLines.h"
#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalen {
namespace {

// 6442450944 as "6,442,450,944".
std::u16string GroupedDigits(std::uint64_t value) {
    std::u16string digits = Ascii(std::to_string(value));
    // Goes from the right, so that a comma put in does not shift the places still to come: 1234567
    // gets one at 4, then one at 1. Stopping at 3 keeps a comma off the front of 123456.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, u",");
    return digits;
}

// "{gigabytes} GB ({bytes} bytes)", the gigabytes rounded to the nearest
// tenth or up to the next.
std::u16string SizeText(std::uint64_t bytes, bool roundUp) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    // Whole-number division drops the remainder, so what is added first decides the rounding.
    // 4,294,967,297 bytes give 41 tenths rounded up, but 40 to the nearest. The product must fit
    // in 64 bits, which holds up to about 1.8 * 10^18 bytes.
    const std::uint64_t tenths = (bytes * 10 + (roundUp ? kGiB - 1 : kGiB / 2)) / kGiB;
    return Ascii(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)) + u" GB (" + GroupedDigits(bytes) +
           u" bytes)";
}

// "{kept} of {whole} s": the whole length rounded to the second, the part
// kept rounded down (up to the whole), so that a clip that lacks a moment
// never reads as whole.
std::u16string KeptOfWhole(const ClipLength& length) {
    const auto whole = static_cast<std::size_t>(std::llround(length.Whole().count()));
    // Ticks are compared, not seconds, so a complete clip of 59.6 s reads "60 of 60", while 59.9 s
    // kept of 60 reads "59 of 60". The minimum matters only if the part kept were longer than the
    // whole.
    const std::size_t kept = length.keptTicks == length.wholeTicks
                                 ? whole
                                 : std::min(whole, static_cast<std::size_t>(std::floor(length.Kept().count())));
    return Number(kept) + u" of " + Number(whole) + u" s";
}

} // namespace

std::u16string CutShortText(const ClipLength& length) { return u"cut short: " + KeptOfWhole(length) + u" kept"; }

std::u16string RebuiltKeptText(const ClipLength& length) { return u"rebuilt: " + KeptOfWhole(length); }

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
    case ClipCondition::LineBreakInName:
        return u"a line break in its name";
    case ClipCondition::LinkOutOfFolder:
        return u"a link out of the folder";
    }
    return u"";
}

std::u16string SoundSilentText(const RebuiltCutClip& clip) {
    if (clip.soundWholeSeconds == 0) return u"sound silent";
    return u"sound silent after " + Number(clip.soundWholeSeconds) + u" s";
}

std::u16string OversizedVideoText(const std::u16string& video, std::uint64_t size, const std::u16string& fileSystem,
                                  std::uint64_t largestFile) {
    // Adding one turns the largest size allowed into the first one refused: 4,294,967,295 is shown
    // as 4,294,967,296 bytes, which fits the words "smaller than".
    return u"The video \"" + video + u"\" would take " + SizeText(size, true) + u", but the target folder is on a " +
           fileSystem + u" drive, where a file must be smaller than " + SizeText(largestFile + 1, false) + u".";
}

std::u16string NoSpaceText(std::uint64_t needed, std::uint64_t free, const std::u16string& target) {
    // Both sizes can show the same tenth when they lie close together; the bytes in brackets then
    // tell them apart.
    return u"The videos would take " + SizeText(needed, true) + u", but the drive of the target folder \"" + target +
           u"\" has only " + SizeText(free, false) + u" free.";
}

} // namespace orvalen
