/*
 * Builds the UTF-16 wording about clip moves; nothing here touches a file or prints. The results
 * are pieces for a caller to place: the counts of moved clips start with a comma so that they can
 * follow other text on a line, the summary starts with a space, and the refusals are whole
 * sentences. The local helpers keep plurals, digit grouping, seconds and quoting alike in all of
 * them.
 */
#include "MoveTexts.h"

#include "ListedLines.h"

#include <cstdio>

namespace orvalen {
namespace {

std::u16string Clips(std::size_t count) { return Number(count) + (count == 1 ? u" clip" : u" clips"); }

std::u16string Seconds(std::chrono::duration<double> length) {
    char text[32];
    // snprintf cuts the text to the buffer and ends it with a zero, which is where the widening
    // loop stops. 12.34 gives "12.3 s".
    std::snprintf(text, sizeof text, "%.1f s", length.count());
    std::u16string wide;
    for (const char* c = text; *c != '\0'; ++c)
        wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

// "3,600": the counts of pictures run into the thousands.
std::u16string Grouped(std::uint64_t value) {
    std::u16string digits = Number(static_cast<std::size_t>(value));
    // Commas go in from the right, so that the positions still to come do not shift: 1234567 gets
    // one at 4, then one at 1, and becomes "1,234,567". Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, u",");
    return digits;
}

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

} // namespace

std::u16string MovedText(std::size_t moved, std::size_t kept) {
    std::u16string text = u", " + Clips(moved) + u" moved";
    // With nothing kept the clause is left out: 1 and 0 give ", 1 clip moved".
    if (kept != 0) text += u", " + Number(kept) + u" kept (their names are taken in the folder they go to)";
    return text;
}

std::u16string ToBeMovedText(std::size_t clips) { return u", " + Clips(clips) + u" to be moved"; }

std::u16string KeptText(const VideoVerdict& verdict) {
    switch (verdict.fault) {
    case VerifyFault::None:
        break;
    case VerifyFault::VideoUnread:
        return u"clips kept: the video cannot be read";
    case VerifyFault::ClipUnread:
        return u"clips kept: the clip " + Quoted(verdict.clip) + u" cannot be read";
    case VerifyFault::Pictures:
        return u"clips kept: the video holds " + Grouped(verdict.videoPictures) + u" of " +
               Grouped(verdict.clipPictures) + u" pictures";
    case VerifyFault::Sound:
        return u"clips kept: the video's sound lasts " + Seconds(verdict.videoSound) + u" of " +
               Seconds(verdict.clipSound);
    }
    // Only a verdict without a fault gets here, and its text is empty.
    return {};
}

std::u16string MoveSummaryText(std::size_t moved, std::size_t kept) {
    return u" " + Clips(moved) + u" moved, " + Number(kept) + u" kept.";
}

std::u16string FinishedMoveText(std::u16string_view video, std::size_t moved, std::size_t kept) {
    // MovedText brings the comma after "begun", so none is written here.
    return u"finished moving the clips of " + std::u16string(video) + u" that a stopped run had begun" +
           MovedText(moved, kept);
}

std::u16string MoveRefusalText(MoveRefusal refusal, std::u16string_view dir, std::u16string_view source) {
    switch (refusal) {
    case MoveRefusal::None:
        break;
    case MoveRefusal::Missing:
        return u"The folder for the merged clips " + Quoted(dir) + u" does not exist.";
    case MoveRefusal::Inside:
        return u"The folder for the merged clips " + Quoted(dir) + u" and the source folder " + Quoted(source) +
               u" lie inside one another; nothing was done.";
    case MoveRefusal::NotWritable:
        return u"The folder for the merged clips " + Quoted(dir) + u" cannot be written; nothing was done.";
    case MoveRefusal::OtherFileSystem:
        return u"The folder for the merged clips " + Quoted(dir) + u" is on another drive than the source folder " +
               Quoted(source) + u"; clips are only moved within one drive, and nothing was done.";
    case MoveRefusal::SourceNotWritable:
        return u"The clips in the source folder " + Quoted(source) + u" cannot be moved; nothing was done.";
    }
    return {};
}

} // namespace orvalen
