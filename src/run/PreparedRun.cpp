#include "PreparedRun.h"

#include "AppError.h"
#include "PathSeparators.h"
#include "RunFolderSystem.h"
#include "VideoSizes.h"

#include <algorithm>
#include <utility>

namespace orvalen {
namespace {

RunSettings SettingsOf(const RunRequest& request) {
    return {std::u16string(request.offset.text),
            request.target_dir,
            FolderOf(request.ffmpeg),
            request.tmp_dir,
            request.now,
            request.consoleCodePage,
            request.dateTimeSeparators,
            request.longest};
}

// Decides and, when there is something to merge, plans. Raises AppError as
// PlanRun.
std::unique_ptr<CheckedRun> DecideAndPlan(std::shared_ptr<const std::vector<CollectedClip>> clips,
                                          std::vector<ClipCheckResult> results, std::vector<ClipRebuild> rebuilds,
                                          const RunSettings& settings) {
    auto run = std::make_unique<CheckedRun>(settings, std::move(clips), std::move(results), std::move(rebuilds));
    run->copies = PlanFragmentCopies(*run->clips, run->results);
    run->decision = DecideRun(*run->clips, run->results, run->rebuilds, run->copies);
    if (run->decision.NothingToMerge()) return run;
    run->plan = PlanRun(run->decision, run->settings);
    return run;
}

// The clips left out that this Run names: all of them, but those of the
// videos left for later, which a later Run names.
std::vector<LeftOutClip> LeftOutNow(const CheckedRun& run, std::span<const PreparedVideo> videos) {
    const std::span<const PlanItem> items = run.decision.items;
    std::vector<bool> later(items.size(), false);
    const std::vector<PlannedList>& lists = run.plan->merge.lists;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (videos[l].use != VideoUse::Later) continue;
        for (std::size_t i = lists[l].first; i < lists[l].end; ++i)
            later[i] = true;
    }
    std::vector<LeftOutClip> leftOut;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].leftOut && !later[i]) leftOut.push_back({std::u16string(items[i].path), run.results[i].condition});
    }
    return leftOut;
}

// How each video written now is joined: by the console program itself
// when its reader plans it, and what it adds to the target's drive; else
// by ffmpeg, for its reason. A clip cut short is joined by the program up
// to its last whole sample where its reader takes it, and otherwise goes
// to ffmpeg, which drops its part-frame. A rebuilt clip is planned as its rebuild will write it,
// and its video takes its whole size, since the rebuilt clip lies in the
// run folder and not beside the clips.
void PlanJoins(const CheckedRun& run, std::vector<PreparedVideo>& videos, const std::u16string& target,
               const OwnJoinReader& ownJoin) {
    // Without a reader every video keeps FfmpegReason::EveryVideo.
    if (!ownJoin) return;
    const std::span<const PlanItem> items = run.decision.items;
    const std::vector<PlannedList>& lists = run.plan->merge.lists;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (videos[l].use != VideoUse::Write) continue;
        std::vector<OwnJoinClip> clips;
        bool cutShort = false;
        bool rebuilt = false;
        for (std::size_t i = lists[l].first; i < lists[l].end; ++i) {
            if (items[i].leftOut) continue;
            cutShort = cutShort || items[i].cutShort;
            const auto rebuild = std::find_if(run.rebuilds.begin(), run.rebuilds.end(),
                                              [i](const ClipRebuild& r) { return r.clip == i; });
            const bool isRebuilt = rebuild != run.rebuilds.end();
            rebuilt = rebuilt || isRebuilt;
            clips.push_back({items[i].path, isRebuilt ? &*rebuild : nullptr});
        }
        std::optional<OwnJoinOffer> offer = clips.empty() ? std::nullopt : ownJoin(clips, target);
        if (!offer) {
            videos[l].join = FfmpegJoin{cutShort ? FfmpegReason::CutShort : FfmpegReason::Form};
            continue;
        }
        videos[l].join = std::move(offer->plan);
        if (offer->sharedSize && !rebuilt) videos[l].adds = std::min(*offer->sharedSize, videos[l].size);
        videos[l].adds += offer->encodedSound;
    }
}

} // namespace

PreparedRun::PreparedRun(RunRequest request, std::unique_ptr<CheckedRun> checked, std::vector<PreparedVideo> videos,
                         std::vector<LeftOutClip> leftOut)
    : request_(std::move(request)), checked_(std::move(checked)), videos_(std::move(videos)),
      leftOut_(std::move(leftOut)) {}

bool PreparedRun::WritesVideos() const {
    return std::any_of(videos_.begin(), videos_.end(),
                       [](const PreparedVideo& video) { return video.use == VideoUse::Write; });
}

bool PreparedRun::NeedsFfmpeg() const {
    return FfmpegJoinsSome(videos_);
}

bool PreparedRun::NeedsQuestion() const {
    return request_.leftOut == LeftOutChoice::Ask && checked_->decision.NeedsQuestion();
}

std::optional<RunRefusal> RefuseBeforeClips(const RunRequest& request, const RunReaders& readers) {
    return FfmpegWantedFirst(readers) ? RefuseCommands(request.ffmpeg, request.target_dir)
                                      : RefuseTarget(request.target_dir);
}

RunPreparation PrepareRun(const RunRequest& request, std::shared_ptr<const std::vector<CollectedClip>> clips,
                          const RunReaders& readers, const VideoChooser& choose, const PrepareProgress& progress,
                          std::stop_token stop) {
    // Asked on this thread: a share that does not answer keeps these calls
    // waiting, and the window's thread must go on answering.
    if (std::optional<RunRefusal> refusal = RefuseBeforeClips(request, readers)) return *refusal;
    OrStopped<std::vector<ClipCheckResult>> checks = CheckClips(*clips, readers.check, progress.check, stop);
    if (WasStopped(checks)) return Stopped{};
    std::vector<ClipCheckResult>& results = std::get<std::vector<ClipCheckResult>>(checks);
    std::optional<std::vector<ClipRebuild>> rebuilds = PlanRebuilds(*clips, results, progress.rebuild, stop);
    if (!rebuilds) return Stopped{};
    RunSettings settings = SettingsOf(request);
    settings.targetFileSystem = readers.fileSystemOf(request.target_dir);
    std::unique_ptr<CheckedRun> checked;
    try {
        checked = DecideAndPlan(std::move(clips), std::move(results), std::move(*rebuilds), settings);
    } catch (const AppError& error) {
        if (error.Kind() != ErrorKind::InvalidDate) throw;
        return refused::InvalidDate{error.Subject()};
    }
    const RunDecision& decision = checked->decision;
    if (!checked->plan) {
        return refused::NothingToMerge{decision.leftOut};
    }
    std::vector<PreparedVideo> videos =
        PrepareVideos(checked->plan->merge, decision.items, checked->results, checked->rebuilds);
    if (choose) {
        const std::vector<VideoUse> uses = choose(checked->plan->merge, decision.items, videos);
        for (std::size_t l = 0; l < videos.size() && l < uses.size(); ++l)
            videos[l].use = uses[l];
    }
    PlanJoins(*checked, videos, request.target_dir, readers.ownJoin);
    // Wanted for some video written: checked once its videos are known,
    // when the checks before the clips did not check it.
    if (!FfmpegWantedFirst(readers) && FfmpegJoinsSome(videos)) {
        if (std::optional<RunRefusal> refusal = RefuseCommands(request.ffmpeg, request.target_dir)) return *refusal;
    }
    // Refused before the question: no answer would make the video fit.
    if (std::optional<OversizedVideo> oversized =
            FirstOversizedVideo(checked->plan->merge, videos, checked->settings.targetFileSystem))
        return refused::Oversized{std::move(*oversized)};
    std::vector<LeftOutClip> leftOut = LeftOutNow(*checked, videos);
    if (request.leftOut == LeftOutChoice::Stop) {
        if (!leftOut.empty()) {
            return refused::LeftOut{std::move(leftOut), checked->clips->size(), decision.rebuilt};
        }
    }
    std::uint64_t needed = 0;
    for (const PreparedVideo& video : videos)
        needed += video.use == VideoUse::Write ? video.adds : 0;
    // Unknown free space refuses nothing: the Run goes on as it would
    // without this check.
    const std::optional<std::uint64_t> free = needed == 0 ? std::nullopt : readers.freeSpaceOf(request.target_dir);
    if (free && needed > *free) {
        return refused::NoSpace{request.target_dir, needed, *free};
    }
    return std::make_unique<PreparedRun>(request, std::move(checked), std::move(videos), std::move(leftOut));
}

OrStopped<Finished> CarryOutPreparedRun(const PreparedRun& run, RunExecution& execution, std::stop_token stop) {
    if (!execution.NeedsFolder(run)) return execution.Execute(run, run.Plan().merge, nullptr, std::move(stop));
    OrStopped<RunFolderReady> made = MakeRunFolder(run.Plan(), run.Decision(), run.Settings(), stop);
    if (WasStopped(made)) return Stopped{};
    RunFolderReady& ready = std::get<RunFolderReady>(made);
    return execution.Execute(run, ready.merge, ready.folder.get(), std::move(stop));
}

} // namespace orvalen
