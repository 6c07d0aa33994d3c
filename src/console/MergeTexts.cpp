#include "MergeTexts.h"

#include "RunTexts.h"
#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvalen {
namespace {

std::u16string Number(std::size_t value) { return Ascii(std::to_string(value)); }

std::u16string Count(std::size_t value, std::u16string_view one, std::u16string_view many) {
    return Number(value) + u" " + std::u16string(value == 1 ? one : many);
}

} // namespace

std::u16string LengthText(std::chrono::duration<double> length) {
    const auto seconds = static_cast<long long>(std::llround(std::max(0.0, length.count())));
    if (seconds < 60) return Ascii(std::to_string(seconds)) + u" s";
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60) return Ascii(std::to_string(minutes)) + u" min";
    return Ascii(std::to_string(minutes / 60)) + u" h " + Ascii(std::to_string(minutes % 60)) + u" min";
}

std::u16string VideoHeading(std::size_t number, std::size_t count, const VideoJob& job) {
    return u"[" + Number(number) + u"/" + Number(count) + u"] " + job.name + u": " + Count(job.clips, u"clip", u"clips") +
           u", " + LengthText(job.length) + u" ... ";
}

std::u16string MadeText(std::chrono::duration<double> took) {
    char text[32];
    std::snprintf(text, sizeof text, "made in %.1f s", took.count());
    return Ascii(text);
}

std::u16string FfmpegFailedText(std::u16string_view lastLine, std::uint32_t exitStatus) {
    if (lastLine.empty()) return u"failed: ffmpeg exited with status " + Ascii(std::to_string(exitStatus));
    return u"failed: " + std::u16string(lastLine);
}

std::u16string ShortText(std::chrono::duration<double> joined, std::chrono::duration<double> expected) {
    std::u16string joinedText = LengthText(joined);
    std::u16string expectedText = LengthText(expected);
    if (joinedText == expectedText) {
        joinedText = Ascii(std::to_string(std::llround(joined.count()))) + u" s";
        expectedText = Ascii(std::to_string(std::llround(expected.count()))) + u" s";
    }
    return u"failed: " + joinedText + u" of " + expectedText + u" joined";
}

std::u16string FailedText(std::u16string_view what) { return u"failed: " + std::u16string(what); }

std::u16string LeftOutLine(std::u16string_view path, ClipCondition condition) {
    return u"left out: " + std::u16string(path) + u" (" + std::u16string(ReasonWord(condition)) + u")";
}

std::u16string SummaryText(const MergeCounts& counts) {
    return Number(counts.made) + u" made, " + Number(counts.skipped) + u" skipped, " + Number(counts.waiting) +
           u" left for next time, " + Number(counts.failed) + u" failed; " +
           Count(counts.leftOut, u"clip", u"clips") + u" left out.";
}

int MergeExitStatus(const MergeCounts& counts) { return counts.failed == 0 ? kExitDone : kExitFailed; }

} // namespace orvalen
