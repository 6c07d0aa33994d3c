/*
 * Turns a merge plan into one record per planned list and tells whether ffmpeg is needed for the
 * videos to be written. PrepareVideos leaves `use` and `join` at their defaults, Write and
 * FfmpegJoin, so FfmpegJoinsSome says true of its result, unless that is empty, until a caller
 * changes them.
 */
#include "PreparedVideo.h"

#include "PathSeparators.h"
#include "VideoSizes.h"

#include <algorithm>

namespace orvalen {

bool FfmpegJoinsSome(std::span<const PreparedVideo> videos) {
    return std::any_of(videos.begin(), videos.end(),
                       [](const PreparedVideo& video) {
                           if (video.use != VideoUse::Write) return false;
                           // Null means that the variant holds FfmpegJoin, so ffmpeg makes the
                           // whole video.
                           const OwnJoinPlan* own = std::get_if<OwnJoinPlan>(&video.join);
                           return own == nullptr || own->encodesSound;
                       });
}

std::vector<PreparedVideo> PrepareVideos(const MergePlan& plan, std::span<const PlanItem> items,
                                         std::span<const ClipCheckResult> results,
                                         std::span<const ClipRebuild> rebuilds) {
    const std::vector<std::uint64_t> sizes = VideoSizes(plan, items, results);
    const std::vector<std::chrono::duration<double>> lengths = ExpectedLengths(plan, items, results, rebuilds);
    std::vector<PreparedVideo> videos(plan.lists.size());
    for (std::size_t l = 0; l < videos.size(); ++l) {
        const PlannedList& list = plan.lists[l];
        videos[l].name = FileNameOf(list.video);
        // `end` is exclusive: first 3 and end 6, with item 4 left out, count 2 clips.
        for (std::size_t i = list.first; i < list.end; ++i)
            videos[l].clips += items[i].leftOut ? 0 : 1;
        videos[l].length = lengths[l];
        videos[l].size = sizes[l];
        videos[l].adds = sizes[l];
    }
    return videos;
}

} // namespace orvalen
