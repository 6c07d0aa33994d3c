/*
 * Derives a clip's counts from its sample tables in one pass over each track's runs of equal
 * durations, without opening the file. A clip with no tracks counts as damaged.
 */
#include "TableCounts.h"

#include <algorithm>

namespace orvalen {

MediaCounts MediaCountsOf(const ClipTables& clip) {
    MediaCounts counts;
    counts.condition = clip.tracks.empty() ? ClipCondition::Damaged : ClipCondition::Intact;
    for (const TrackTables& track : clip.tracks) {
        TrackCounts& out = counts.tracks.emplace_back();
        out.handler = track.handler;
        out.timeScale = track.timeScale;
        out.samples = track.samples.sampleCount;
        out.keptSamples = out.samples;
        out.skippedTicks = track.edited ? track.editStart : 0;
        std::uint32_t usualCount = 0;
        for (const TimeRun& run : track.samples.times) {
            if (run.count > 0) out.longestSample = std::max(out.longestSample, run.delta);
            // The largest single run decides, and the first wins a tie: runs of 3 x 100, 5 x 90
            // and 5 x 80 give 90 as usual, 100 as longest and 1150 ticks.
            if (run.count > usualCount) {
                usualCount = run.count;
                out.usualSample = run.delta;
            }
            out.keptTicks += static_cast<std::uint64_t>(run.count) * run.delta;
        }
    }
    return counts;
}

} // namespace orvalen
