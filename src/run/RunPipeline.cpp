/*
 * Takes a Run from a folder to a planned merge by passing values from step to step: found paths
 * become clips, the clips get check results, and DecideRun folds both, with the rebuilds and
 * copies, into the items that the planner reads. Clips and results are matched by index, so
 * neither may be reordered between the steps. The merge is planned for an expected folder name and
 * planned again only when the folder made has another.
 */
#include "RunPipeline.h"

#include "ClipFilter.h"
#include "LinkBounds.h"
#include "RunFolder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace orvalen {
namespace {

// Serves both the expected folder and the one really made, so that the two plans are built from
// the same inputs except for the folder.
MergePlan PlanMergeInto(const RunDecision& decision, const RunSettings& settings, const std::u16string& folder) {
    return PlanMerge({decision.items, settings.offset_text, settings.target_dir, folder, settings.cur_dir,
                      settings.consoleCodePage, settings.dateTimeSeparators, settings.longest});
}

} // namespace

OrStopped<FoundClips> SearchClips(const std::u16string& folder, const SearchProgress& progress, std::stop_token stop,
                                  SearchLinks links) {
    // Stays default-constructed for SearchLinks::All. For Inside it refers to `bounds`, which
    // therefore has to live until FindFiles returns.
    LinkJudge keepLink;
    std::optional<LinkBounds> bounds;
    if (links == SearchLinks::Inside) {
        bounds.emplace(folder);
        keepLink = [&bounds](const std::u16string& link) { return bounds->LeadsInside(link); };
    }
    SearchResult search = FindFiles(folder, u"*.mp4", progress, std::move(stop), EnumerateFolder, keepLink);
    if (!search.finished) return Stopped{};
    std::vector<std::u16string>& myFiles = search.paths;
    // Filtered as one list: the front end shows the clips once, already
    // filtered, instead of putting in, reading back and putting in again.
    ValidateFileStructures(myFiles);
    FoundClips found;
    found.unread = std::move(search.unread);
    found.foldersOut = std::move(search.foldersLeftOut);
    // The binary search below needs this order; unsorted, it could miss a link out and let that
    // clip be read.
    std::sort(search.filesLeftOut.begin(), search.filesLeftOut.end());
    found.clips.reserve(myFiles.size());
    for (std::u16string& path : myFiles) {
        // Looked up first, because the next line moves the path away.
        const bool out = std::binary_search(search.filesLeftOut.begin(), search.filesLeftOut.end(), path);
        found.clips.push_back({std::move(path), out});
    }
    return found;
}

OrStopped<std::vector<ClipCheckResult>> CheckClips(const std::vector<CollectedClip>& clips, const ClipChecker& check,
                                                   const InFlightProgress& progress, std::stop_token stop) {
    // Left out before it is read, whatever the reader would say of it.
    const auto checkOne = [&check](const CollectedClip& clip) {
        // Tested first, so a clip that is a link out and also has a line break in its path is
        // reported as LinkOutOfFolder.
        if (clip.linkOut) return ClipCheckResult{ClipCondition::LinkOutOfFolder, {}};
        if (clip.path.find_first_of(u"\r\n") != std::u16string::npos)
            return ClipCheckResult{ClipCondition::LineBreakInName, {}};
        return check(clip.path);
    };
    std::optional<std::vector<ClipCheckResult>> results = CheckInFlight(clips, checkOne, progress, std::move(stop));
    if (!results) return Stopped{};
    return std::move(*results);
}

// Walks the clips once with one cursor into `rebuilds` and one into `copies`, so both must be in
// ascending clip order: an entry out of order is never matched and blocks those after it. With a
// rebuild for clip 2 and a copy for clip 4, item 2 gets the rebuilt file's name and item 4 the
// copy's.
RunDecision DecideRun(const std::vector<CollectedClip>& clips, const std::vector<ClipCheckResult>& results,
                      std::span<const ClipRebuild> rebuilds, std::span<const FragmentCopy> copies) {
    RunDecision decision;
    decision.rebuilds = rebuilds;
    decision.copies = copies;
    auto copy = copies.begin();
    decision.items.reserve(clips.size());
    auto rebuild = rebuilds.begin();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const ClipCondition condition = results[i].condition;
        if (rebuild != rebuilds.end() && rebuild->clip == i) {
            // The format pointer goes to the reference's result and not to this clip's own, and
            // the item counts neither as left out nor as cut short.
            decision.items.push_back(
                {clips[i].path, false, &results[rebuild->reference].format, false, rebuild->fileName});
            decision.rebuilt.push_back(
                {clips[i].path, rebuild->Length(), rebuild->plan.soundSilent, rebuild->plan.soundWholeSeconds});
            ++rebuild;
            // Skips the code below, which would put a damaged clip among those left out.
            continue;
        }
        // A clip cut short is joined with the frames it holds.
        const bool merged = condition == ClipCondition::Intact || condition == ClipCondition::CutShort;
        decision.items.push_back(
            {clips[i].path, !merged, merged ? &results[i].format : nullptr, condition == ClipCondition::CutShort});
        if (copy != copies.end() && copy->clip == i) {
            decision.items.back().listedAs = copy->fileName;
            ++copy;
        }
        if (!merged) decision.leftOut.push_back({clips[i].path, condition});
        if (condition == ClipCondition::CutShort) decision.cutShort.push_back({clips[i].path, results[i].length});
    }
    return decision;
}

// Uses the plain name without a suffix, the first one that NewRunFolder tries, so the plan stays
// valid unless that name is taken.
RunPlan PlanRun(const RunDecision& decision, const RunSettings& settings) {
    std::u16string folder = settings.tmp_dir + u"\\" + RunFolderName(settings.now);
    MergePlan merge = PlanMergeInto(decision, settings, folder);
    return {std::move(folder), std::move(merge)};
}

OrStopped<RunFolderReady> MakeRunFolder(const RunPlan& plan, const RunDecision& decision, const RunSettings& settings,
                                        std::stop_token stop) {
    // Asked before the folder is made, because making it already removes finished run folders.
    if (stop.stop_requested()) return Stopped{};
    auto folder = std::make_unique<NewRunFolder>(settings.tmp_dir, settings.now);
    // Another Run took the name in the same second: the lists and the
    // script name the folder they are in, so they are planned again for the
    // name this one got. The inputs have planned once already, so this
    // raises nothing.
    MergePlan merge = folder->Path() == plan.folder ? plan.merge : PlanMergeInto(decision, settings, folder->Path());
    // Returning Stopped or throwing from here on destroys `folder`, which removes what was
    // written, since nothing has called Keep yet.
    if (!WriteRebuiltClips(decision.rebuilds, folder->Path(), stop)) return Stopped{};
    if (!WriteFragmentCopies(decision.copies, folder->Path(), stop)) return Stopped{};
    return RunFolderReady{std::move(folder), std::move(merge)};
}

} // namespace orvalen
