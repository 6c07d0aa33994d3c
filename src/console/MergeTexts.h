#pragma once
// What the console program prints: one line per video as it goes, the
// clips left out, and a summary; and its exit status.
#include "AppError.h"
#include "ClipCheck.h"
#include "KeyFramePictures.h"
#include "RunChecks.h"
#include "VideoDecisions.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// "45 s" under a minute, "57 min" under an hour, "2 h 0 min" from there,
// each rounded to the nearest unit shown.
std::u16string LengthText(std::chrono::duration<double> length);

// "[3/14] Porch_2019_07_18_173900.mp4: 120 clips, 2 h 0 min ... ", what is
// printed before the video's outcome; `number` counts from 1.
std::u16string VideoHeading(std::size_t number, std::size_t count, const PreparedVideo& video);

// The outcomes that end a video's line.
std::u16string MadeText(std::chrono::duration<double> took); // "made in 4.1 s"
inline constexpr std::u16string_view kExistsText = u"skipped: exists";
inline constexpr std::u16string_view kWaitText = u"left for next time: still recording";
// No --ffmpeg, and none on PATH (only a POSIX host looks there).
inline constexpr std::u16string_view kNoFfmpegOnPathText = u"ffmpeg was not found on PATH; name it with --ffmpeg.";
inline constexpr std::u16string_view kDryRunText = u"to be made";
// "failed: {ffmpeg's last line}", or the exit status when it printed none.
std::u16string FfmpegFailedText(std::u16string_view lastLine, std::uint32_t exitStatus);
// "failed: 57 min of 60 min joined"; in seconds when the two would read
// alike.
std::u16string ShortText(std::chrono::duration<double> joined, std::chrono::duration<double> expected);
// "failed: {what}" for a step around ffmpeg that failed, such as the
// rename.
std::u16string FailedText(std::u16string_view what);

// A time-lapse's line: "[3/14] Porch_2019_07_18_173900_timelapse.mp4 ... "
// before its outcome.
std::u16string TimelapseHeading(std::size_t number, std::size_t count, std::u16string_view name);
// "time-lapse made in 0.4 s, 24 min at 60x"
std::u16string TimelapseMadeText(std::chrono::duration<double> took, std::chrono::duration<double> length,
                                 std::uint32_t speed);
inline constexpr std::u16string_view kTimelapseExistsText = u"time-lapse skipped: exists";
inline constexpr std::u16string_view kTimelapseDryRunText = u"time-lapse to be made";
// "time-lapse not made: {why}", for a video whose key frames cannot be
// shown one after the other; no failure.
std::u16string TimelapseNotMadeText(TimelapseRefusal refusal);
// "time-lapse failed: it needs 1.9 GB, the drive has 1.2 GB free"
std::u16string TimelapseNoSpaceText(std::uint64_t needed, std::uint64_t free);
// What the program's own join says when it fails: the system's words for a
// write that failed ("No space left on device", where another program
// filled the drive after the free space was counted), which the window's
// "Stream write error" leaves out; any other error as ErrorText words it.
std::u16string OwnJoinErrorText(const AppError& error);

// "rebuilt after a power cut: {path}", and " ({SoundSilentText})" when its
// sound is silent.
std::u16string RebuiltLine(const RebuiltCutClip& clip);

// "joined in part: {path} (cut short: {kept} of {whole} s kept)".
std::u16string CutShortLine(const CutShortClip& clip);

// "left out: {path} ({reason})", the reason as the window words it.
std::u16string LeftOutLine(std::u16string_view path, ClipCondition condition);

// The lines printed for a Run that PrepareRun refused, from the refusal's
// data: the statement both front ends make and the console's own way out,
// in its options.
// `ffmpegName` is the program as the lines name it ("ffmpeg.exe").
std::vector<std::u16string> RefusalLines(const RunRefusal& refusal, std::u16string_view ffmpegName = u"ffmpeg.exe");

struct MergeCounts {
    std::size_t made = 0;
    std::size_t skipped = 0;
    std::size_t waiting = 0;
    std::size_t failed = 0;
    std::size_t leftOut = 0; // clips
    std::size_t timelapsesMade = 0;
    std::size_t timelapsesFailed = 0;
};

// "Another merge into "{target}" is running; nothing was done."
std::u16string BusyText(std::u16string_view target);

// "2 made, 1 skipped, 1 left for next time, 0 failed; 3 clips left out.",
// and " 2 time-lapses made, 0 failed." when any was made or failed.
std::u16string SummaryText(const MergeCounts& counts);

// Exit statuses: 0 when every video was made, skipped or left for next
// time, 1 when a video or a time-lapse failed or the Run could not be
// planned.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitWrongArgument = 2;
// Another run holds the target's lock (TargetLock): nothing was done.
inline constexpr int kExitBusy = 3;
inline constexpr int kExitStopped = 130; // Ctrl+C, as shells report SIGINT
int MergeExitStatus(const MergeCounts& counts);
// kExitWrongArgument when the folder or program named is the fault,
// kExitFailed otherwise.
int RefusalExitStatus(const RunRefusal& refusal);

} // namespace orvalen
