#pragma once
// A Run made ready by one step that both front ends call, the window on
// its worker and the console program in its own thread: from a typed
// request and the clips it found, PrepareRun makes the checks that a Run
// needs before it writes (ffmpeg, the target folder), checks the clips,
// plans the rebuilds, decides, plans, sizes each video against the target's
// file system and its free space, and says how long each video should be.
// It gives a prepared Run or a refusal, whose data each front end words in
// its own way; nothing is written, so a refused Run has touched nothing.
// A prepared Run is carried out with an executor of the front end's own
// (CarryOutPreparedRun).
#include "FileSystemName.h"
#include "FreeSpace.h"
#include "GmtOffsets.h"
#include "PreparedVideo.h"
#include "RunChecks.h"
#include "RunChoices.h"
#include "RunPipeline.h"
#include "Stopped.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace orvalen {

// What a front end asks of a Run, as values.
struct RunRequest {
    GmtOffset offset = kGmtOffsets[kDefaultGmtOffset];
    LongestVideo longest = LongestVideo::NoLimit;
    std::u16string ffmpeg; // the ffmpeg.exe the videos are made with; the script names the one in its folder
    LeftOutChoice leftOut = LeftOutChoice::Ask;
    std::u16string target_dir; // where the videos go
    std::u16string tmp_dir;    // TEMP, where the Run makes a folder of its own
    LocalTime now;             // names the run folder
    // The machine's settings that the script and the messages depend on.
    CodePage consoleCodePage;
    DateTimeSeparators dateTimeSeparators;
};

// A merged clip as the console program joins it: the card's clip, or,
// rebuilt, the clip that its rebuild makes in the run folder from the cut
// clip at `path`.
struct OwnJoinClip {
    std::u16string_view path;
    const ClipRebuild* rebuild = nullptr;
};

// How the console program joins a video by itself: the clips' tables it
// is written from, and what it adds to the target's drive where that
// drive shares the clips' blocks, or none for its whole size.
struct OwnJoinOffer {
    std::optional<std::uint64_t> sharedSize;
    // What sound encoded for the video may add at most beyond the clips'
    // data, shared or not.
    std::uint64_t encodedSound = 0;
    OwnJoinPlan plan;
};
// None when the program cannot join these clips, and ffmpeg joins them.
using OwnJoinReader = std::function<std::optional<OwnJoinOffer>(std::span<const OwnJoinClip> clips,
                                                                const std::u16string& target)>;

// What the preparation reads from the disk besides the clips' folders; a
// test puts readers of its own in their place.
struct RunReaders {
    ClipChecker check = CheckClip;
    std::function<std::u16string(const std::u16string& folder)> fileSystemOf = FileSystemName;
    std::function<std::optional<std::uint64_t>(const std::u16string& folder)> freeSpaceOf = FreeSpace;
    // None (the window, and the console's --join ffmpeg): ffmpeg joins
    // every video, and its absence refuses the Run before the clips are
    // checked. Else ffmpeg is wanted only for the videos written that this
    // cannot join (FfmpegWantedFirst, PreparedRun::NeedsFfmpeg).
    OwnJoinReader ownJoin;
};

// Whether ffmpeg is wanted before any clip is read: when the Run joins no
// video by itself. Else only the prepared videos tell (PreparedRun::
// NeedsFfmpeg).
inline bool FfmpegWantedFirst(const RunReaders& readers) {
    return !readers.ownJoin;
}

// The checks a Run makes before its clips are read, in their order
// (RefuseCommands, or RefuseTarget when ffmpeg may not be wanted): the
// preparation's first step, which a front end may make before its search
// too.
std::optional<RunRefusal> RefuseBeforeClips(const RunRequest& request, const RunReaders& readers);

// Says for each planned video what the front end does with it; the window
// writes them all. Called with the plan, the items it was made from and the
// videos as prepared, one use per video.
using VideoChooser = std::function<std::vector<VideoUse>(const MergePlan& plan, std::span<const PlanItem> items,
                                                         std::span<const PreparedVideo> videos)>;

// A Run ready to be carried out. Not copyable: its decision and plan refer
// into the clips and results it holds.
class PreparedRun {
public:
    PreparedRun(RunRequest request, std::unique_ptr<CheckedRun> checked, std::vector<PreparedVideo> videos,
                std::vector<LeftOutClip> leftOut);
    PreparedRun(const PreparedRun&) = delete;
    PreparedRun& operator=(const PreparedRun&) = delete;

    const RunRequest& Request() const { return request_; }
    const RunSettings& Settings() const { return checked_->settings; }
    const std::vector<CollectedClip>& Clips() const { return *checked_->clips; }
    const std::vector<ClipCheckResult>& Results() const { return checked_->results; }
    const RunDecision& Decision() const { return checked_->decision; }
    const RunPlan& Plan() const { return *checked_->plan; }
    std::span<const PlanItem> Items() const { return checked_->decision.items; }
    // One for each of the plan's lists, in their order.
    std::span<const PreparedVideo> Videos() const { return videos_; }
    // The clips left out that this Run names, in list order: all of them
    // but those of the videos left for later, which a later Run names.
    std::span<const LeftOutClip> LeftOut() const { return leftOut_; }
    // Some video is written now (VideoUse::Write).
    bool WritesVideos() const;
    // Some video written now is joined by ffmpeg.
    bool NeedsFfmpeg() const;
    // The user is asked before anything is written: clips are left out,
    // cut short or rebuilt, and the request says Ask.
    bool NeedsQuestion() const;

private:
    RunRequest request_;
    std::unique_ptr<CheckedRun> checked_;
    std::vector<PreparedVideo> videos_;
    std::vector<LeftOutClip> leftOut_;
};

// What PrepareRun gives: Stopped when the stop was asked.
using RunPreparation = std::variant<Stopped, RunRefusal, std::unique_ptr<PreparedRun>>;

// Told how far the check and the rebuild's reading have come.
struct PrepareProgress {
    InFlightProgress check = [](std::size_t) {};
    RebuildProgress rebuild = [](std::size_t, std::size_t) {};
};

// Prepares the Run of `clips` (at least one) as `request` asks. `choose`
// says which videos are written now (all when it is empty): only those
// count for the free space, and only the clips left out of videos that are
// not left for later count for LeftOutChoice::Stop. Raises AppError for a
// failure of the disk that the Run cannot go past.
RunPreparation PrepareRun(const RunRequest& request, std::shared_ptr<const std::vector<CollectedClip>> clips,
                          const RunReaders& readers, const VideoChooser& choose, const PrepareProgress& progress,
                          std::stop_token stop);

// How a front end carries out a prepared Run: the window writes the lists
// and the script into the run folder and hands the script over; the
// console program writes the lists there and runs ffmpeg for each video,
// and its dry run only says what it would do.
class RunExecution {
public:
    virtual ~RunExecution() = default;
    // Whether it writes into a run folder; one that writes nothing is
    // carried out without a folder, and nothing is made for it.
    virtual bool NeedsFolder(const PreparedRun& run) const = 0;
    // `merge` is the plan for the folder's name (the prepared plan when
    // there is no folder); `folder` is null when NeedsFolder said no.
    // Stopped when the stop was asked.
    virtual OrStopped<Finished> Execute(const PreparedRun& run, const MergePlan& merge, NewRunFolder* folder,
                                        std::stop_token stop) = 0;
};

// Makes the run folder with the rebuilt clips in it (MakeRunFolder) when
// the execution needs one, then lets `execution` write and run the plan;
// Stopped when the stop was asked. The folder goes with what is in it at
// the end unless the execution keeps it.
OrStopped<Finished> CarryOutPreparedRun(const PreparedRun& run, RunExecution& execution, std::stop_token stop = {});

} // namespace orvalen
