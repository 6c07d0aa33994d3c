#include "MergeRun.h"

#include "ClipCheck.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "FfmpegProcess.h"
#include "FileSystemName.h"
#include "MergeTexts.h"
#include "RunFolder.h"
#include "RunPipeline.h"
#include "RunTexts.h"
#include "Utf.h"
#include "VideoDecisions.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace orvalen {
namespace {

void PrintLine(std::u16string_view text) { PrintText(std::u16string(text) + u"\n"); }

std::u16string ParentFolder(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// A refusal before anything is made: one line, and the status of a wrong
// argument, since the folder or program named is the fault.
int Refuse(std::u16string_view text) {
    PrintLine(text);
    return kExitWrongArgument;
}

// One video joined: ffmpeg into the temporary name, its length checked,
// then its own name. The outcome is printed and counted.
class VideoJoin {
public:
    VideoJoin(const std::u16string& ffmpeg, const std::u16string& logPath, MergeCounts& counts)
        : ffmpeg_(ffmpeg), logPath_(logPath), counts_(counts) {}

    // False when the stop was asked: the partial video is gone.
    bool Join(const PlannedList& list, const VideoJob& job, std::stop_token stop) {
        const std::u16string joining = JoiningPath(list.video);
        // Left by an earlier run whose join fell short; ffmpeg would ask
        // before it replaced it.
        RemoveFile(joining);
        std::vector<std::u16string> arguments = list.arguments;
        arguments.push_back(joining);
        const auto start = std::chrono::steady_clock::now();
        const FfmpegExit exit = RunFfmpeg(ffmpeg_, arguments, logPath_, stop);
        if (exit.stopped) {
            RemoveFile(joining);
            PrintLine(u"stopped");
            return false;
        }
        if (!exit.started) return Fail(FailedText(StartErrorText(exit.startError)));
        if (exit.status != 0) {
            RemoveFile(joining);
            return FailWithLog(list, FfmpegFailedText(LastLineOf(logPath_), exit.status));
        }
        // ffmpeg exits with 0 also when it could not open a clip of its
        // list, having joined only the clips before it: the video's own
        // length tells.
        const ClipCheckResult made = CheckClip(joining);
        const std::chrono::duration<double> length =
            made.condition == ClipCondition::Intact ? made.length.Whole() : std::chrono::duration<double>{};
        if (JoinedShort(length, job.length)) return FailWithLog(list, ShortText(length, job.length));
        if (!RenameFile(joining, list.video)) {
            RemoveFile(joining);
            return Fail(FailedText(u"cannot rename " + joining));
        }
        ++counts_.made;
        PrintLine(MadeText(std::chrono::steady_clock::now() - start));
        return true;
    }

private:
    bool Fail(const std::u16string& text) {
        ++counts_.failed;
        PrintLine(text);
        return true;
    }

    bool FailWithLog(const PlannedList& list, const std::u16string& text) {
        CopyFileReplacing(logPath_, FailureLogPath(list.video));
        return Fail(text);
    }

    const std::u16string& ffmpeg_;
    const std::u16string& logPath_;
    MergeCounts& counts_;
};

void PrintLeftOut(const CheckedRun& run, const VideoDecisions& decisions) {
    for (std::size_t item : decisions.leftOut)
        PrintLine(LeftOutLine(run.decision.items[item].path, run.results[item].condition));
}

int Merge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop) {
    const std::u16string ffmpeg = options.ffmpeg.empty() ? machine.defaultFfmpeg : options.ffmpeg;
    if (!IsFolder(options.source)) return Refuse(u"The source folder \"" + options.source + u"\" does not exist.");
    if (!IsFolder(options.target)) return Refuse(ErrorText(AppError(ErrorKind::TargetMissing, options.target)));
    if (!IsFile(ffmpeg)) return Refuse(std::u16string(machine.ffmpegName) + u" was not found at \"" + ffmpeg + u"\".");

    std::optional<FoundClips> found = SearchClips(
        options.source, [](const std::u16string&, std::size_t) {}, stop);
    if (!found) return kExitStopped;
    for (const UnreadFolder& unread : found->unread)
        PrintLine(u"could not read the folder " + unread.path);
    if (found->clips.empty()) {
        PrintLine(u"No clips in \"" + options.source + u"\".");
        return found->unread.empty() ? kExitDone : kExitFailed;
    }
    auto clips = std::make_shared<const std::vector<CollectedClip>>(std::move(found->clips));
    std::optional<std::vector<ClipCheckResult>> results = CheckClips(
        *clips, CheckClip, [](std::size_t) {}, stop);
    if (!results) return kExitStopped;
    // Clips that a power cut left without their index, rebuilt from a
    // neighbouring clip into the run folder before they are joined.
    std::optional<std::vector<ClipRebuild>> rebuilds = PlanRebuilds(
        *clips, *results, [](std::size_t, std::size_t) {}, stop);
    if (!rebuilds) return kExitStopped;

    const RunSettings settings{options.offset,
                               options.target,
                               ParentFolder(ffmpeg),
                               machine.tmp_dir,
                               machine.now,
                               machine.consoleCodePage,
                               machine.dateTimeSeparators,
                               options.longest,
                               FileSystemName(options.target)};
    const std::unique_ptr<CheckedRun> run = DecideAndPlan(clips, std::move(*results), std::move(*rebuilds), settings);
    const std::span<const PlanItem> items = run->decision.items;
    if (!run->plan) {
        PrintLine(u"None of the " + Ascii(std::to_string(items.size())) + u" clips can be merged:");
        for (const LeftOutClip& clip : run->decision.leftOut)
            PrintLine(LeftOutLine(clip.path, clip.condition));
        return kExitFailed;
    }
    if (const std::optional<OversizedVideo>& video = run->oversized) {
        PrintLine(OversizedVideoMessage(video->video, video->size, video->fileSystem, video->largestFile));
        PrintLine(u"Nothing joined: --longest 1h or 1d makes shorter videos.");
        return kExitFailed;
    }
    for (const RebuiltCutClip& clip : run->decision.rebuilt)
        PrintLine(u"rebuilt after a power cut: " + clip.path +
                  (clip.soundSilent ? u" (" + SoundSilentText(clip) + u")" : u""));
    // A rebuilt clip lasts as long as the pictures it keeps; the check gave
    // the damaged clip no length.
    std::vector<ClipCheckResult> measured = run->results;
    for (const ClipRebuild& rebuild : run->rebuilds) {
        const ClipLength kept = rebuild.Length();
        measured[rebuild.clip].length = {kept.timeScale, kept.keptTicks, kept.keptTicks};
    }
    VideoDecisions decisions = DecideVideos(
        run->plan->merge, items, measured, [](const std::u16string& path) { return IsFile(path); },
        [&](std::size_t item) { return FileAge(std::u16string(items[item].path)); }, options.settle);

    MergeCounts counts;
    counts.leftOut = decisions.leftOut.size();
    if (options.leftOut == LeftOutChoice::Stop && !decisions.leftOut.empty()) {
        PrintLeftOut(*run, decisions);
        PrintLine(u"Nothing joined: some clips would be left out (--left-out stop).");
        return kExitFailed;
    }

    const std::size_t count = decisions.videos.size();
    const bool joins = std::any_of(decisions.videos.begin(), decisions.videos.end(),
                                   [](const VideoJob& job) { return job.action == VideoAction::Join; });
    // The lists live in a run folder of this Run's own, removed at the end
    // with everything in it (the folder is never kept for a script).
    std::optional<RunFolderReady> runFolder;
    if (joins && !options.dryRun) {
        runFolder = MakeRunFolder(*run->plan, run->decision, settings, stop);
        if (!runFolder) return kExitStopped;
        WritePlan(runFolder->merge, items, machine.listPaths);
    }
    const MergePlan& plan = runFolder ? runFolder->merge : run->plan->merge;
    const std::u16string logPath = runFolder ? runFolder->folder->Path() + u"\\ffmpeg.log" : std::u16string();
    VideoJoin join(ffmpeg, logPath, counts);
    for (std::size_t v = 0; v < count; ++v) {
        const VideoJob& job = decisions.videos[v];
        PrintText(VideoHeading(v + 1, count, job));
        switch (job.action) {
        case VideoAction::Exists:
            ++counts.skipped;
            PrintLine(kExistsText);
            break;
        case VideoAction::Wait:
            ++counts.waiting;
            PrintLine(kWaitText);
            break;
        case VideoAction::Join:
            if (options.dryRun) {
                PrintLine(kDryRunText);
                break;
            }
            if (!join.Join(plan.lists[job.list], job, stop)) return kExitStopped;
            break;
        }
        if (stop.stop_requested()) return kExitStopped;
    }
    PrintLeftOut(*run, decisions);
    if (options.dryRun) {
        PrintLine(u"Dry run: nothing was written.");
        return kExitDone;
    }
    PrintLine(SummaryText(counts));
    return MergeExitStatus(counts);
}

} // namespace

int RunMerge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop) {
    try {
        return Merge(options, machine, stop);
    } catch (const AppError& error) {
        PrintLine(ErrorText(error));
        return kExitFailed;
    }
}

} // namespace orvalen
