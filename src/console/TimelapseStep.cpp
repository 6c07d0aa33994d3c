/*
 * Makes one video's time-lapse in a fixed order: plan it, compare its largest size with the free
 * space, write it under the joining name, check it, then rename it. The final name therefore
 * appears only on a file that passed the check, and each way out after writing began removes the
 * joining file. Failures are printed and counted but still return true, so that the caller can go
 * on; only a stop returns false.
 */
#include "TimelapseStep.h"

#include "AppError.h"
#include "ClipCheck.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "FreeSpace.h"
#include "PathSeparators.h"
#include "RunFolderSystem.h"
#include "TimelapseVideo.h"
#include "VideoDecisions.h"

#include <chrono>
#include <cmath>
#include <variant>

namespace orvalen {
namespace {

std::u16string NameOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// The time-lapse as written lasts what it was planned to, to the tick
// rounded by the movie's time scale.
constexpr double kLengthSlack = 0.5;

} // namespace

bool TimelapseStep::Make(const std::u16string& video, std::size_t number, std::size_t count, std::stop_token stop) {
    const std::u16string timelapse = TimelapsePath(video);
    // Asked once, before the dry run branches off, since both the dry run and the real one report
    // an existing time-lapse.
    const bool exists = IsFile(timelapse);
    if (dryRun_) {
        // The video may be one still to be made.
        PrintLine(TimelapseHeading(number, count, NameOf(timelapse)) +
                  std::u16string(exists ? kTimelapseExistsText : kTimelapseDryRunText));
        return true;
    }
    // Nothing is printed or counted for a video that is not there.
    if (!IsFile(video)) return true;
    PrintText(TimelapseHeading(number, count, NameOf(timelapse)));
    if (exists) {
        PrintLine(kTimelapseExistsText);
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    std::variant<TimelapseSource, TimelapseRefusal> planned = PlanTimelapse(video, speed_);
    if (const TimelapseRefusal* refusal = std::get_if<TimelapseRefusal>(&planned)) {
        PrintLine(TimelapseNotMadeText(*refusal));
        return true;
    }
    const TimelapseSource& source = std::get<TimelapseSource>(planned);
    const std::uint64_t needed = TimelapseLargestSize(source);
    // When the free space cannot be read, the write is tried anyway. The comparison uses the
    // largest size the time-lapse can have, so it may refuse one that would just have fitted.
    if (const std::optional<std::uint64_t> free = FreeSpace(FolderOf(timelapse)); free && *free < needed) {
        ++counts_.timelapsesFailed;
        PrintLine(TimelapseNoSpaceText(needed, *free));
        return true;
    }
    const std::u16string joining = JoiningPath(timelapse);
    // Left by an earlier run that was killed while it wrote.
    RemoveFile(joining);
    TimelapseWritten written;
    try {
        written = WriteTimelapse(source, joining, stop);
    } catch (const AppError& error) {
        RemoveFile(joining);
        ++counts_.timelapsesFailed;
        PrintLine(u"time-lapse " + FailedText(ErrorText(error)));
        return true;
    }
    if (std::holds_alternative<TimelapseStopped>(written)) {
        RemoveFile(joining);
        PrintLine(u"stopped");
        return false;
    }
    if (const TimelapseRefusal* refusal = std::get_if<TimelapseRefusal>(&written)) {
        RemoveFile(joining);
        // A refusal, here or at planning, prints its reason but does not count as a failure.
        PrintLine(TimelapseNotMadeText(*refusal));
        return true;
    }
    // Read back by the check every clip goes through: a time-lapse that
    // does not read as it was planned never gets its name.
    const ClipCheckResult made = CheckClip(joining);
    const std::chrono::duration<double> length = TimelapseLength(source);
    // Both tests are needed: an intact file can still have the wrong length. Planned at 60 s, one
    // that reads as 59.6 s passes and one of 59.4 s is removed and counted as failed.
    if (made.condition != ClipCondition::Intact ||
        std::abs(made.length.Whole().count() - length.count()) > kLengthSlack) {
        RemoveFile(joining);
        ++counts_.timelapsesFailed;
        PrintLine(u"time-lapse " + ShortText(made.length.Whole(), length));
        return true;
    }
    // The last step that can fail; the count of time-lapses made goes up only after it.
    if (!RenameFile(joining, timelapse)) {
        RemoveFile(joining);
        ++counts_.timelapsesFailed;
        PrintLine(u"time-lapse " + FailedText(u"cannot rename " + joining));
        return true;
    }
    ++counts_.timelapsesMade;
    PrintLine(TimelapseMadeText(std::chrono::steady_clock::now() - start, length, speed_));
    return true;
}

} // namespace orvalen
