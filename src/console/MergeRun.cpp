#include "MergeRun.h"

#include "ClipCheck.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "FfmpegProcess.h"
#include "MergeTexts.h"
#include "PreparedRun.h"
#include "RunFolder.h"
#include "VideoDecisions.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvalen {
namespace {

void PrintLine(std::u16string_view text) { PrintText(std::u16string(text) + u"\n"); }

// A refusal before anything is made: one line, and the status of a wrong
// argument, since the folder named is the fault.
int Refuse(std::u16string_view text) {
    PrintLine(text);
    return kExitWrongArgument;
}

// A Run refused before anything is made: its lines and its status.
int Refuse(const RunRefusal& refusal, std::u16string_view ffmpegName) {
    for (const std::u16string& line : RefusalLines(refusal, ffmpegName))
        PrintLine(line);
    return RefusalExitStatus(refusal);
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

// The videos of a prepared Run, one after the other, each with its line:
// joined by ffmpeg, skipped as made already, or left for the next time.
class JoinLoop : public RunExecution {
public:
    JoinLoop(const MergeOptions& options, ListPathForm listPaths, const std::u16string& ffmpeg,
             const VideoDecisions& decisions, MergeCounts& counts)
        : options_(options), listPaths_(listPaths), ffmpeg_(ffmpeg), decisions_(decisions), counts_(counts) {}

    // The lists live in the run folder of this Run's own, removed at the
    // end with everything in it (the folder is never kept for a script).
    bool Execute(const PreparedRun& run, const MergePlan& merge, NewRunFolder& folder, std::stop_token stop) override {
        WritePlan(merge, run.Items(), listPaths_);
        return Join(merge, folder.Path() + u"\\ffmpeg.log", stop);
    }

    // False when the stop was asked. A dry run joins nothing and needs no
    // log.
    bool Join(const MergePlan& merge, const std::u16string& logPath, std::stop_token stop) {
        VideoJoin join(ffmpeg_, logPath, counts_);
        const std::size_t count = decisions_.videos.size();
        for (std::size_t v = 0; v < count; ++v) {
            const VideoJob& job = decisions_.videos[v];
            PrintText(VideoHeading(v + 1, count, job));
            switch (job.action) {
            case VideoAction::Exists:
                ++counts_.skipped;
                PrintLine(kExistsText);
                break;
            case VideoAction::Wait:
                ++counts_.waiting;
                PrintLine(kWaitText);
                break;
            case VideoAction::Join:
                if (options_.dryRun) {
                    PrintLine(kDryRunText);
                    break;
                }
                if (!join.Join(merge.lists[job.list], job, stop)) return false;
                break;
            }
            if (stop.stop_requested()) return false;
        }
        return true;
    }

private:
    const MergeOptions& options_;
    ListPathForm listPaths_;
    const std::u16string& ffmpeg_;
    const VideoDecisions& decisions_;
    MergeCounts& counts_;
};

int Merge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop) {
    const std::u16string ffmpeg = options.ffmpeg.empty() ? machine.defaultFfmpeg : options.ffmpeg;
    if (!IsFolder(options.source)) return Refuse(u"The source folder \"" + options.source + u"\" does not exist.");
    // Before the search, which may take long: the Run's own checks, which
    // it makes again when it is prepared.
    if (std::optional<RunRefusal> refusal = RefuseCommands(ffmpeg, options.target))
        return Refuse(*refusal, machine.ffmpegName);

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

    const RunRequest request{options.gmt,     options.longest,         ffmpeg,
                             options.leftOut, options.target,          machine.tmp_dir,
                             machine.now,     machine.consoleCodePage, machine.dateTimeSeparators};
    // Which videos are joined now: a video made already is skipped, a
    // camera's last video that may still be recording waits.
    VideoDecisions decisions;
    const VideoChooser choose = [&](const MergePlan& plan, std::span<const PlanItem> items,
                                    std::span<const PreparedVideo> videos) {
        std::vector<std::chrono::duration<double>> lengths;
        for (const PreparedVideo& video : videos)
            lengths.push_back(video.length);
        decisions = DecideVideos(
            plan, items, lengths, [](const std::u16string& path) { return IsFile(path); },
            [&](std::size_t item) { return FileAge(std::u16string(items[item].path)); }, options.settle);
        std::vector<VideoUse> uses;
        for (const VideoJob& job : decisions.videos) {
            uses.push_back(job.action == VideoAction::Join     ? VideoUse::Write
                           : job.action == VideoAction::Exists ? VideoUse::Skip
                                                               : VideoUse::Later);
        }
        return uses;
    };
    RunPreparation prepared = PrepareRun(request, clips, RunReaders{}, choose, {}, stop);
    if (const RunRefusal* refusal = std::get_if<RunRefusal>(&prepared)) return Refuse(*refusal, machine.ffmpegName);
    if (std::holds_alternative<std::monostate>(prepared)) return kExitStopped;
    const PreparedRun& run = *std::get<std::unique_ptr<PreparedRun>>(prepared);
    for (const RebuiltCutClip& clip : run.Decision().rebuilt)
        PrintLine(RebuiltLine(clip));
    for (const CutShortClip& clip : run.Decision().cutShort)
        PrintLine(CutShortLine(clip));

    MergeCounts counts;
    counts.leftOut = decisions.leftOut.size();
    const bool joins = std::any_of(decisions.videos.begin(), decisions.videos.end(),
                                   [](const VideoJob& job) { return job.action == VideoAction::Join; });
    JoinLoop loop(options, machine.listPaths, ffmpeg, decisions, counts);
    const bool finished = joins && !options.dryRun ? CarryOutPreparedRun(run, loop, stop)
                                                   : loop.Join(run.Plan().merge, std::u16string(), stop);
    if (!finished) return kExitStopped;
    for (std::size_t item : decisions.leftOut)
        PrintLine(LeftOutLine(run.Items()[item].path, run.Results()[item].condition));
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
