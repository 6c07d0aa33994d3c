/*
 * Builds the clip lists and messages by appending to one string. A heading ends in a colon without
 * a line break, and the clips are then added beneath it. RunQuestion joins up to three such
 * sections and a closing line, while the messages about space and size take a finished statement
 * and add what the user can do next.
 */
#include "RunTexts.h"

#include "ListedLines.h"
#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalen {
namespace {

// The full count goes in and each line is made on request from its index, so a long list can be
// cut after its first lines and still say how many more there are.
void AddLeftOutLines(std::u16string& text, const std::vector<LeftOutClip>& leftOut) {
    AddListedLines(text, leftOut.size(), [&leftOut](std::size_t i) {
        return leftOut[i].path + u" (" + std::u16string(ReasonWord(leftOut[i].condition)) + u")";
    });
}

std::u16string LeftOutHeading(std::size_t leftOut, std::size_t total) {
    return Number(leftOut) + u" of " + Number(total) + u" clips cannot be merged and will be left out:";
}

} // namespace

namespace {

std::u16string RebuiltText(const RebuiltCutClip& clip) {
    return RebuiltKeptText(clip.length) + (clip.soundSilent ? u", " + SoundSilentText(clip) : u"");
}

// Sections of the question follow one another with an empty line between.
void StartSection(std::u16string& text) {
    // Empty text means that no section came before, so the question does not open with blank
    // lines. Otherwise the caller appends its heading directly to the second of these empty lines,
    // which leaves one blank line in between.
    if (text.empty()) return;
    AddLine(text, u"");
    AddLine(text, u"");
}

} // namespace

std::u16string LeftOutListText(const std::vector<LeftOutClip>& leftOut, std::size_t total) {
    std::u16string text = LeftOutHeading(leftOut.size(), total);
    AddLeftOutLines(text, leftOut);
    return text;
}

// Each heading counts against the whole list: of 12 clips with 2 left out and 1 cut short, the
// headings say "2 of 12" and "1 of 12".
std::u16string RunQuestion(const std::vector<LeftOutClip>& leftOut, const std::vector<CutShortClip>& cutShort,
                           const std::vector<RebuiltCutClip>& rebuilt, std::size_t total) {
    std::u16string text;
    if (!leftOut.empty()) {
        text = LeftOutHeading(leftOut.size(), total);
        AddLeftOutLines(text, leftOut);
    }
    if (!cutShort.empty()) {
        StartSection(text);
        text += Number(cutShort.size()) + u" of " + Number(total) +
                u" clips are cut short and will be merged with what they hold:";
        AddListedLines(text, cutShort.size(), [&cutShort](std::size_t i) {
            return cutShort[i].path + u" (" + CutShortText(cutShort[i].length) + u")";
        });
    }
    if (!rebuilt.empty()) {
        StartSection(text);
        text += Number(rebuilt.size()) + u" of " + Number(total) +
                u" clips lost their index when the camera's power went and will be merged as rebuilt from a "
                u"neighbouring clip of the same camera:";
        AddListedLines(text, rebuilt.size(),
                       [&rebuilt](std::size_t i) { return rebuilt[i].path + u" (" + RebuiltText(rebuilt[i]) + u")"; });
    }
    AddLine(text, u"");
    // Only clips left out change the ending, because those cut short or rebuilt are still merged.
    AddLine(text, leftOut.empty() ? u"Press OK to merge the clips." : u"Press OK to merge the other clips.");
    return text;
}

std::u16string NoSpaceMessage(std::uint64_t needed, std::uint64_t free, const std::u16string& target) {
    std::u16string text = NoSpaceText(needed, free, target);
    AddLine(text, u"");
    AddLine(text, u"Choose a target folder on a drive with more free space, or a source folder with fewer clips.");
    return text;
}

std::u16string OversizedVideoMessage(const std::u16string& video, std::uint64_t size, const std::u16string& fileSystem,
                                     std::uint64_t largestFile) {
    std::u16string text = OversizedVideoText(video, size, fileSystem, largestFile);
    AddLine(text, u"");
    AddLine(text, u"Choose a shorter Longest video, or a target folder on a drive formatted as NTFS or exFAT.");
    return text;
}

std::u16string NoneMergeableMessage(const std::vector<LeftOutClip>& leftOut) {
    std::u16string text = u"None of the " + Number(leftOut.size()) + u" clips can be merged:";
    AddLeftOutLines(text, leftOut);
    return text;
}

} // namespace orvalen
