/*
 * Words what the console Run prints, and turns its counts or its refusal into an exit status. The
 * functions build text from their arguments and print nothing themselves: the Run prints a heading
 * that stays open, and a later line ends it with the outcome. Lengths go through one rounding
 * function, so a heading and a failure speak of a video in the same units. A refusal goes through
 * two calls, one for its lines and one for its status, and both look at which alternative the
 * variant holds.
 */
#include "MergeTexts.h"

#include "ErrorTexts.h"
#include "ListedLines.h"
#include "RunStatements.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

namespace orvalen {
namespace {

// Only exactly 1 takes the singular, so a count of zero reads "0 clips".
std::u16string Count(std::size_t value, std::u16string_view one, std::u16string_view many) {
    return Number(value) + u" " + std::u16string(value == 1 ? one : many);
}

} // namespace

// Rounds to whole seconds first and picks the unit from the rounded value, so 59.6 s becomes 60
// and reads "1 min", never "60 s". A negative length counts as zero.
std::u16string LengthText(std::chrono::duration<double> length) {
    const auto seconds = static_cast<long long>(std::llround(std::max(0.0, length.count())));
    if (seconds < 60) return Ascii(std::to_string(seconds)) + u" s";
    // Rounded to the nearest minute before the hour is split off: 3569 s gives 59 min, while 3570
    // s gives 60 and reads "1 h 0 min". Splitting first could leave 60 minutes beside an hour.
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60) return Ascii(std::to_string(minutes)) + u" min";
    return Ascii(std::to_string(minutes / 60)) + u" h " + Ascii(std::to_string(minutes % 60)) + u" min";
}

// Ends without a line break, since the Run prints the outcome of the video on the same line once
// it is known.
std::u16string VideoHeading(std::size_t number, std::size_t count, const PreparedVideo& video) {
    return u"[" + Number(number) + u"/" + Number(count) + u"] " + video.name + u": " +
           Count(video.clips, u"clip", u"clips") + u", " + LengthText(video.length) + u" ... ";
}

std::u16string MadeText(std::chrono::duration<double> took) {
    char text[32];
    std::snprintf(text, sizeof text, "made in %.1f s", took.count());
    return Ascii(text);
}

std::u16string TimelapseHeading(std::size_t number, std::size_t count, std::u16string_view name) {
    return u"[" + Number(number) + u"/" + Number(count) + u"] " + std::u16string(name) + u" ... ";
}

std::u16string TimelapseMadeText(std::chrono::duration<double> took, std::chrono::duration<double> length,
                                 std::uint32_t speed) {
    // The fixed words take 23 characters and the terminating null one, which leaves eight for the
    // number: up to 999999.9 s. snprintf cuts off what goes beyond that rather than overrun the
    // array, so longer wording here needs a larger one.
    char text[32];
    std::snprintf(text, sizeof text, "time-lapse made in %.1f s, ", took.count());
    return Ascii(text) + LengthText(length) + u" at " + Number(speed) + u"x";
}

std::u16string TimelapseNotMadeText(TimelapseRefusal refusal) {
    // The switch has no default: a refusal added to the enumeration needs its own case, or the
    // line ends after the colon with no reason.
    std::u16string_view why;
    switch (refusal) {
    case TimelapseRefusal::None:
    case TimelapseRefusal::NoIndex:
        why = u"its index does not read";
        break;
    case TimelapseRefusal::NoKeyFrames:
        why = u"it has no key frames";
        break;
    case TimelapseRefusal::UnknownCoding:
        why = u"its pictures are neither H.264 nor H.265";
        break;
    case TimelapseRefusal::NotIdr:
        why = u"its H.264 key frames are not all IDR pictures";
        break;
    case TimelapseRefusal::NotIrap:
        why = u"its H.265 key frames are not all random access pictures";
        break;
    case TimelapseRefusal::Unreadable:
        why = u"a key frame's slices do not read";
        break;
    }
    return u"time-lapse not made: " + std::u16string(why);
}

std::u16string TimelapseNoSpaceText(std::uint64_t needed, std::uint64_t free) {
    // Rounds up to whole units of 1,048,576 bytes: one byte reads "1 MB" and 1,048,577 bytes read
    // "2 MB", so a need above zero is never shown as 0 MB.
    const auto megabytes = [](std::uint64_t bytes) { return Number((bytes + (1 << 20) - 1) >> 20) + u" MB"; };
    return u"time-lapse failed: it needs " + megabytes(needed) + u", the drive has " + megabytes(free) + u" free";
}

// The line found in ffmpeg's log says more than a number, so the exit status is shown only when
// there is no such line.
std::u16string FfmpegFailedText(std::u16string_view lastLine, std::uint32_t exitStatus) {
    if (lastLine.empty()) return u"failed: ffmpeg exited with status " + Ascii(std::to_string(exitStatus));
    return u"failed: " + std::u16string(lastLine);
}

std::u16string ShortText(std::chrono::duration<double> joined, std::chrono::duration<double> expected) {
    std::u16string joinedText = LengthText(joined);
    std::u16string expectedText = LengthText(expected);
    // Rounding can hide the very shortfall being reported: 3590 s and 3600 s both read "1 h 0
    // min". Both are then given in seconds, "3590 s of 3600 s joined".
    if (joinedText == expectedText) {
        joinedText = Ascii(std::to_string(std::llround(joined.count()))) + u" s";
        expectedText = Ascii(std::to_string(std::llround(expected.count()))) + u" s";
    }
    return u"failed: " + joinedText + u" of " + expectedText + u" joined";
}

std::u16string FailedText(std::u16string_view what) { return u"failed: " + std::u16string(what); }

// Gives only the reason, as the caller puts "failed: " before it. A failed write that carries a
// system code is told in the system's own words for that code; with code 0 there are none to look
// up, so it takes the general text like the other kinds.
std::u16string OwnJoinErrorText(const AppError& error) {
    if (error.Kind() == ErrorKind::WriteFailed && error.Code() != 0) return SystemCodeText(error.Code());
    return ErrorText(error);
}

std::u16string RebuiltLine(const RebuiltCutClip& clip) {
    return u"rebuilt after a power cut: " + clip.path + (clip.soundSilent ? u" (" + SoundSilentText(clip) + u")" : u"");
}

std::u16string CutShortLine(const CutShortClip& clip) {
    return u"joined in part: " + clip.path + u" (" + CutShortText(clip.length) + u")";
}

// Serves clips and folders alike: the Run also passes it a folder whose link leads out of the
// source.
std::u16string LeftOutLine(std::u16string_view path, ClipCondition condition) {
    return u"left out: " + std::u16string(path) + u" (" + std::u16string(ReasonWord(condition)) + u")";
}

std::u16string SummaryText(const MergeCounts& counts) {
    return Number(counts.made) + u" made, " + Number(counts.skipped) + u" skipped, " + Number(counts.waiting) +
           u" left for next time, " + Number(counts.failed) + u" failed; " + Count(counts.leftOut, u"clip", u"clips") +
           u" left out." +
           (counts.timelapsesMade + counts.timelapsesFailed == 0
                ? u""
                : u" " + Number(counts.timelapsesMade) + u" time-lapses made, " + Number(counts.timelapsesFailed) +
                      u" failed.");
}

std::u16string BusyText(std::u16string_view target) {
    return u"Another merge into \"" + std::u16string(target) + u"\" is running; nothing was done.";
}

// Only failures count against the Run. Videos skipped or waiting and clips left out are ordinary
// outcomes and still give kExitDone.
int MergeExitStatus(const MergeCounts& counts) {
    return counts.failed == 0 && counts.timelapsesFailed == 0 ? kExitDone : kExitFailed;
}

namespace {

// The lines of each refusal; the console names the ffmpeg it would run.
struct RefusalWording {
    std::u16string_view ffmpegName;
    std::vector<std::u16string>& lines;

    void operator()(const refused::NoFfmpeg& refusal) const {
        // An empty path means there is no place to name, so the line speaks of the PATH instead of
        // quoting nothing.
        if (refusal.ffmpeg.empty()) {
            lines.push_back(std::u16string(kNoFfmpegOnPathText));
            return;
        }
        lines.push_back(std::u16string(ffmpegName) + u" was not found at \"" + refusal.ffmpeg + u"\".");
    }

    void operator()(const refused::NoTarget& refusal) const { lines.push_back(TargetMissingText(refusal.target)); }

    void operator()(const refused::InvalidDate& refusal) const { lines.push_back(InvalidDateText(refusal.date)); }

    void operator()(const refused::NothingToMerge& refusal) const {
        lines.push_back(u"None of the " + Number(refusal.leftOut.size()) + u" clips can be merged:");
        for (const LeftOutClip& clip : refusal.leftOut)
            lines.push_back(LeftOutLine(clip.path, clip.condition));
    }

    // The clips come first, rebuilt ones before those left out, and the line saying why nothing
    // was joined closes the list.
    void operator()(const refused::LeftOut& refusal) const {
        for (const RebuiltCutClip& clip : refusal.rebuilt)
            lines.push_back(RebuiltLine(clip));
        for (const LeftOutClip& clip : refusal.leftOut)
            lines.push_back(LeftOutLine(clip.path, clip.condition));
        lines.push_back(u"Nothing joined: some clips would be left out (--left-out stop).");
    }

    void operator()(const refused::Oversized& refusal) const {
        const OversizedVideo& video = refusal.video;
        lines.push_back(OversizedVideoText(video.video, video.size, video.fileSystem, video.largestFile));
        lines.push_back(
            u"Nothing joined: --longest 1h or 1d makes shorter videos; or choose a target folder on a drive "
            u"formatted as NTFS or exFAT.");
    }

    void operator()(const refused::NoSpace& refusal) const {
        lines.push_back(NoSpaceText(refusal.needed, refusal.free, refusal.target));
        lines.push_back(u"Nothing joined: choose a target folder on a drive with more free space, or a source folder "
                        u"with fewer clips.");
    }
};

} // namespace

std::vector<std::u16string> RefusalLines(const RunRefusal& refusal, std::u16string_view ffmpegName) {
    std::vector<std::u16string> lines;
    // The visitor holds a reference to the local vector and a view of the name, so it must not
    // outlive this call; as a temporary it ends with the statement.
    std::visit(RefusalWording{ffmpegName, lines}, refusal);
    return lines;
}

// A missing ffmpeg or target folder is put right by changing an argument, so it gets the status of
// a wrong argument. The other refusals, such as too little space or no clip that can be merged,
// count as a failed Run.
int RefusalExitStatus(const RunRefusal& refusal) {
    const bool named =
        std::holds_alternative<refused::NoFfmpeg>(refusal) || std::holds_alternative<refused::NoTarget>(refusal);
    return named ? kExitWrongArgument : kExitFailed;
}

} // namespace orvalen
