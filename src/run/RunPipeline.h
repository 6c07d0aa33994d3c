#pragma once
// The steps of a Run, each taking values and returning values: search,
// check, decide, plan, carry out. A front end calls them in this order,
// shows their progress, asks its question between deciding and carrying
// out, and words the errors; nothing here knows how it is shown. Every step
// before the carrying out (CarryOutPreparedRun) leaves the disk as it was, so a Run that is refused is
// refused before anything is removed or made.
#include "CheckInFlight.h"
#include "ClipCheck.h"
#include "CodePage.h"
#include "DateTimeSeparators.h"
#include "FindFiles.h"
#include "FragmentCopies.h"
#include "MergePlan.h"
#include "RunExecutor.h"
#include "RunFolder.h"
#include "RunFolderSystem.h"
#include "RunRebuild.h"
#include "Stopped.h"
#include "VideoSizes.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace orvalen {

// The clips below a folder, in the order the disk listed them, and nothing
// that is no clip path; and the folders that could not be read to their
// end, past which the search went on, so that the user learns that clips
// may be missing.
struct FoundClips {
    std::vector<CollectedClip> clips;
    std::vector<UnreadFolder> unread;
    // Folders that are links out of the folder searched, not searched
    // (SearchLinks::Inside), in the order the search came to them.
    std::vector<std::u16string> foldersOut;
};

// Which links the search follows: every one, as the window's does, or only
// those that stay inside the folder searched, as a program that runs
// unattended over a folder others can write needs. With Inside, a clip
// that is a link out is found with `linkOut` set (and then left out by the
// check, unread), and a folder that is one is not searched.
enum class SearchLinks { All, Inside };

// Searches `folder` for clips; Stopped when `stop` was requested.
OrStopped<FoundClips> SearchClips(const std::u16string& folder, const SearchProgress& progress, std::stop_token stop,
                                  SearchLinks links = SearchLinks::All);

// The check of one clip. The Run uses CheckClip; a test can put a reader of
// its own in its place, one that fails or never returns.
using ClipChecker = std::function<ClipCheckResult(const std::u16string& path)>;

// Checks every clip, several at once, and gives the results in list order;
// Stopped when `stop` was requested. A clip whose path holds a line break
// is not read: it is left out (ClipCondition::LineBreakInName); nor is a
// clip that is a link out (ClipCondition::LinkOutOfFolder).
OrStopped<std::vector<ClipCheckResult>> CheckClips(const std::vector<CollectedClip>& clips, const ClipChecker& check,
                                                   const InFlightProgress& progress, std::stop_token stop);

// What the check means for the Run: every clip as the planner sees it, the
// clips that are left out, those that are merged with only what they hold
// and those merged as rebuilt, in list order. The items refer to the paths
// of the clips, the formats of the results and the rebuilds it was decided
// from, which must outlive it.
struct RunDecision {
    std::vector<PlanItem> items;
    std::vector<LeftOutClip> leftOut;
    std::vector<CutShortClip> cutShort;
    std::vector<RebuiltCutClip> rebuilt;
    // What the carrying out writes into the run folder before the lists.
    std::span<const ClipRebuild> rebuilds;
    std::span<const FragmentCopy> copies;

    // Every clip is left out: there is nothing to merge.
    bool NothingToMerge() const { return leftOut.size() == items.size(); }
    // Some clips are left out, cut short or rebuilt: the user is asked
    // before anything is written. A Run of whole clips asks nothing.
    bool NeedsQuestion() const {
        return (!leftOut.empty() || !cutShort.empty() || !rebuilt.empty()) && !NothingToMerge();
    }
};

// A damaged clip with a rebuild is merged as its rebuilt copy, with the
// stream format of the clip it is rebuilt from; a fragmented clip cut short
// with a copy, as that copy.
RunDecision DecideRun(const std::vector<CollectedClip>& clips, const std::vector<ClipCheckResult>& results,
                      std::span<const ClipRebuild> rebuilds = {}, std::span<const FragmentCopy> copies = {});

// What the Run needs besides its clips, read by the front end.
struct RunSettings {
    std::u16string offset_text; // the GMT offset as the user chose it
    std::u16string target_dir;  // where ffmpeg writes the videos
    std::u16string cur_dir;     // where the script expects ffmpeg.exe
    std::u16string tmp_dir;     // TEMP, where each Run makes a folder of its own
    LocalTime now;              // names the run folder
    // The machine's settings that the script and the messages depend on.
    CodePage consoleCodePage;
    DateTimeSeparators dateTimeSeparators;
    LongestVideo longest = LongestVideo::NoLimit; // as the user chose it
    // The file system of the target folder (FileSystemName), which may hold
    // no video of 4 GiB; empty when it is not known.
    std::u16string targetFileSystem{};
};

// The merge planned against the name the run folder will have, before it
// exists.
struct RunPlan {
    std::u16string folder; // the run folder's path as planned
    MergePlan merge;
};

// Plans the merge of the decided items. Raises AppError for an invalid clip
// date or an offset that is no number; touches no disk.
RunPlan PlanRun(const RunDecision& decision, const RunSettings& settings);

// This Run's folder, made, with the rebuilt clips written into it, and the
// plan for the name it got. The folder goes again, with what is in it,
// when the value ends, unless it is kept (NewRunFolder::Keep).
struct RunFolderReady {
    std::unique_ptr<NewRunFolder> folder;
    MergePlan merge; // the plan, made again when the folder got another name than planned
};

// Removes the finished run folders, makes this Run's folder and writes the
// rebuilt clips into it. When the folder's name was taken and it got a
// "_2", "_3", ... of its own, the plan is made again for that name. Raises
// AppError; Stopped when a stop was asked before it was ready, and then the
// folder is gone. The window's Run and the console's both carry a Run out
// from here: the one writes the plan and hands its script over, the other
// writes the lists and starts ffmpeg itself.
OrStopped<RunFolderReady> MakeRunFolder(const RunPlan& plan, const RunDecision& decision, const RunSettings& settings,
                                        std::stop_token stop = {});

// A whole Run after its search, as one value that a front end can hand from
// one step to the next: the clips, their check results, and what they mean.
// Kept in one place on the heap, since the decision refers into the clips
// and the results: not copyable, so that no copy refers into another.
struct CheckedRun {
    CheckedRun(RunSettings settings, std::shared_ptr<const std::vector<CollectedClip>> clips,
               std::vector<ClipCheckResult> results, std::vector<ClipRebuild> rebuilds)
        : settings(std::move(settings)), clips(std::move(clips)), results(std::move(results)),
          rebuilds(std::move(rebuilds)) {}
    CheckedRun(const CheckedRun&) = delete;
    CheckedRun& operator=(const CheckedRun&) = delete;

    RunSettings settings;
    std::shared_ptr<const std::vector<CollectedClip>> clips;
    std::vector<ClipCheckResult> results;
    std::vector<ClipRebuild> rebuilds;
    std::vector<FragmentCopy> copies;
    RunDecision decision;
    std::optional<RunPlan> plan; // none when there is nothing to merge
};

} // namespace orvalen
