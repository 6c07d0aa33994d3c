/*
 * Plans how damaged clips are rebuilt with the help of an intact clip from the same camera folder,
 * and later writes the rebuilt copies. PlanRebuilds tries the nearest intact clip before each
 * damaged one, then the nearest after it. A damaged clip for which neither works gets no entry,
 * and the others go on. The entries come out in ascending clip order, which DecideRun relies on.
 * WriteRebuiltClips reads each damaged clip again, so it has to check that the file still reaches
 * as far as the plan needs.
 */
#include "RunRebuild.h"

#include "AppError.h"
#include "ClipPath.h"
#include "FileBytes.h"
#include "MovieWriter.h"
#include "NameText.h"
#include "TextFile.h"

#include <string_view>
#include <utility>

namespace orvalen {
namespace {

// The reference's bytes of the last plan, kept for the next damaged clip of
// the same camera, which most often has the same reference.
struct ReadReference {
    std::size_t clip = 0;
    // None before the first read and also after a failed one, so an unreadable reference is read
    // again the next time it is asked for.
    std::optional<std::string> bytes;
};

std::optional<RebuildPlan> TryReference(const std::vector<CollectedClip>& clips, std::size_t reference,
                                        std::string_view cutClip, ReadReference& kept) {
    if (!kept.bytes || kept.clip != reference) {
        kept.bytes = ReadFileBytes(clips[reference].path);
        kept.clip = reference;
    }
    if (!kept.bytes) return std::nullopt;
    return PlanRebuild(*kept.bytes, cutClip);
}

} // namespace

ClipLength ClipRebuild::Length() const {
    return {plan.reference.videoTimeScale, plan.recovery.keptTicks, plan.referenceTicks};
}

// Nearest is counted in places in the list, not in recording time; clips of other cameras and
// clips that are not intact are stepped over.
std::optional<std::size_t> NearestReference(const std::vector<CollectedClip>& clips,
                                            const std::vector<ClipCheckResult>& results, std::size_t clip,
                                            bool before) {
    const std::u16string_view camera = CameraFolder(clips[clip].path);
    const auto fits = [&](std::size_t i) {
        return results[i].condition == ClipCondition::Intact && CameraFolder(clips[i].path) == camera;
    };
    if (before) {
        // Compares before it decrements, so the unsigned index cannot wrap: clip 2 visits 1 and
        // then 0, and clip 0 visits nothing.
        for (std::size_t i = clip; i-- > 0;)
            if (fits(i)) return i;
    } else {
        for (std::size_t i = clip + 1; i < clips.size(); ++i)
            if (fits(i)) return i;
    }
    return std::nullopt;
}

std::optional<std::vector<ClipRebuild>> PlanRebuilds(const std::vector<CollectedClip>& clips,
                                                     const std::vector<ClipCheckResult>& results,
                                                     const RebuildProgress& progress, std::stop_token stop) {
    std::vector<std::size_t> damaged;
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i].condition == ClipCondition::Damaged) damaged.push_back(i);
    std::vector<ClipRebuild> rebuilds;
    // An empty list means nothing to rebuild; nullopt is kept for a stop.
    if (damaged.empty()) return rebuilds;
    ReadReference kept;
    for (std::size_t done = 0; done < damaged.size(); ++done) {
        if (stop.stop_requested()) return std::nullopt;
        progress(done, damaged.size());
        const std::size_t clip = damaged[done];
        const auto before = NearestReference(clips, results, clip, true);
        const auto after = NearestReference(clips, results, clip, false);
        if (!before && !after) continue;
        const auto cutClip = ReadFileBytes(clips[clip].path);
        if (!cutClip) continue;
        // The later clip is tried only when the earlier one is absent, unreadable or yields no
        // plan.
        for (const auto reference : {before, after}) {
            if (!reference) continue;
            if (auto plan = TryReference(clips, *reference, *cutClip, kept)) {
                // Numbered by successes, not by clip: if the first of three damaged clips gets no
                // plan, the other two become rebuilt_0001.mp4 and rebuilt_0002.mp4.
                rebuilds.push_back(
                    {clip, *reference, clips[clip].path, std::move(*plan),
                     u"rebuilt_" + ZeroPadded(static_cast<long long>(rebuilds.size() + 1), 4) + u".mp4"});
                break;
            }
        }
    }
    // For three damaged clips the loop reports 0, 1 and 2 of 3, so this call reports the last as
    // done.
    progress(damaged.size(), damaged.size());
    return rebuilds;
}

bool WriteRebuiltClips(std::span<const ClipRebuild> rebuilds, const std::u16string& folder, std::stop_token stop) {
    for (const ClipRebuild& rebuild : rebuilds) {
        if (stop.stop_requested()) return false;
        const std::u16string& path = rebuild.cutPath;
        const auto cutClip = ReadFileBytes(path);
        // The frames are copied from where the plan found them: a clip that
        // is shorter now than what was planned is not the clip it was.
        if (!cutClip || cutClip->size() < rebuild.plan.recovery.dataEnd) throw AppError(ErrorKind::ClipChanged, path);
        SaveFileInPieces(folder + u"\\" + rebuild.fileName,
                         [&](const FilePieces& sink) { WriteRebuiltClip(rebuild.plan, *cutClip, sink); });
    }
    // A stop asked during the last copy still counts, although every file is written by then.
    return !stop.stop_requested();
}

} // namespace orvalen
