#include "JoinPlan.h"

#include "JoinedMovie.h"
#include "SampleDescription.h"

#include <algorithm>
#include <limits>

namespace orvalen {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kDataHeader = 16; // "mdat" with a 64-bit size, whatever the video's size

bool IsVideo(const TrackTables& track) { return std::string_view(track.handler.data(), 4) == "vide"; }

std::uint64_t Rescaled(std::uint64_t ticks, std::uint32_t from, std::uint32_t to) {
    // Rounded to the nearest tick, whole seconds apart so that nothing
    // overflows: the rest is below 2^32 and so is `to`.
    const std::uint64_t rest = ticks % from;
    return ticks / from * to + (rest * to + from / 2) / from;
}

// The same tracks, of the same kinds, time scales and sample
// descriptions, and pictures that start at the same point of their media.
bool SameTracks(const ClipTables& first, const ClipTables& clip) {
    if (clip.tracks.size() != first.tracks.size() || clip.movieTimeScale != first.movieTimeScale) return false;
    for (std::size_t t = 0; t < first.tracks.size(); ++t) {
        const TrackTables& a = first.tracks[t];
        const TrackTables& b = clip.tracks[t];
        if (a.handler != b.handler || a.timeScale != b.timeScale) return false;
        // Descriptions the same byte for byte are the same to a decoder,
        // as a camera's clips most often are.
        if (a.descriptions != b.descriptions &&
            DecoderDescription(a.descriptions, a.handler) != DecoderDescription(b.descriptions, b.handler))
            return false;
        // No edit shows the media from its start, as an edit from 0 does.
        if (IsVideo(a) && (a.edited ? a.editStart : 0) != (b.edited ? b.editStart : 0)) return false;
    }
    return true;
}

// A track's runs of durations in which single samples near either end
// get durations of their own.
class SampleTimes {
public:
    explicit SampleTimes(std::vector<TimeRun>& runs) : runs_(runs) {}

    std::uint64_t Count() const {
        std::uint64_t count = 0;
        for (const TimeRun& run : runs_)
            count += run.count;
        return count;
    }

    std::uint32_t Duration(std::uint64_t sample) const { return runs_[Isolate(sample)].delta; }
    void SetDuration(std::uint64_t sample, std::uint32_t duration) { runs_[Isolate(sample)].delta = duration; }

private:
    // Splits the runs so that the sample has a run of its own; its index.
    std::size_t Isolate(std::uint64_t sample) const {
        std::size_t r = 0;
        while (sample >= runs_[r].count) {
            sample -= runs_[r].count;
            ++r;
        }
        TimeRun& run = runs_[r];
        if (run.count == 1) return r;
        const TimeRun before{static_cast<std::uint32_t>(sample), run.delta};
        const TimeRun after{static_cast<std::uint32_t>(run.count - sample - 1), run.delta};
        runs_[r] = {1, run.delta};
        if (after.count != 0) runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, after);
        if (before.count != 0) {
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r), before);
            ++r;
        }
        return r;
    }

    std::vector<TimeRun>& runs_;
};

// Lays one clip's sound after the clip before it, as PlanJoin says; false
// when the frames to shorten are too few (sound of the clip before that
// runs on far past its pictures).
bool FitSound(std::vector<TimeRun>* previous, std::vector<TimeRun>& runs, std::uint64_t cursor,
              std::uint64_t target, std::uint64_t editStart) {
    SampleTimes times(runs);
    const std::uint64_t count = times.Count();
    // The first sample the edit shows, and how far into its media it starts.
    std::uint64_t shown = 0;
    std::uint64_t start = 0;
    while (shown < count && start < editStart)
        start += times.Duration(shown++);
    const std::uint64_t wanted = target + (start - editStart);
    const std::uint64_t natural = cursor + start;
    if (wanted >= natural) {
        const std::uint64_t longer = wanted - natural;
        if (longer == 0) return true;
        if (shown > 0) {
            const std::uint64_t duration = times.Duration(shown - 1) + longer;
            if (duration > kMax32) return false;
            times.SetDuration(shown - 1, static_cast<std::uint32_t>(duration));
            return true;
        }
        if (previous == nullptr) return false;
        SampleTimes before(*previous);
        const std::uint64_t last = before.Count() - 1;
        const std::uint64_t duration = before.Duration(last) + longer;
        if (duration > kMax32) return false;
        before.SetDuration(last, static_cast<std::uint32_t>(duration));
        return true;
    }
    std::uint64_t shorter = natural - wanted;
    // The hidden frames first, then the clip before's last frames, each
    // kept at least one tick long so that every frame keeps its own time.
    for (std::uint64_t s = shown; s > 0 && shorter > 0; --s) {
        const std::uint32_t duration = times.Duration(s - 1);
        const std::uint64_t taken = std::min<std::uint64_t>(shorter, duration - 1);
        times.SetDuration(s - 1, static_cast<std::uint32_t>(duration - taken));
        shorter -= taken;
    }
    if (shorter == 0) return true;
    if (previous == nullptr) return false;
    SampleTimes before(*previous);
    for (std::uint64_t s = before.Count(); s > 0 && shorter > 0; --s) {
        const std::uint32_t duration = before.Duration(s - 1);
        const std::uint64_t taken = std::min<std::uint64_t>(shorter, duration - 1);
        before.SetDuration(s - 1, static_cast<std::uint32_t>(duration - taken));
        shorter -= taken;
        // Only the tail of the clip before: its last second at most.
        if (before.Count() - s > 64) break;
    }
    return shorter == 0;
}

std::uint64_t Sum(const std::vector<TimeRun>& runs) {
    std::uint64_t sum = 0;
    for (const TimeRun& run : runs)
        sum += std::uint64_t{run.count} * run.delta;
    return sum;
}

// Each clip's data after the movie box of `movieSize`; the video's size.
std::uint64_t Place(std::span<const ClipTables> clips, std::uint64_t shareBlock, JoinPlan& plan) {
    plan.dataOffset = clips.front().fileType.size() + plan.movieSize;
    std::uint64_t at = plan.dataOffset + kDataHeader;
    plan.clips.clear();
    for (const ClipTables& clip : clips) {
        ClipPlacement place;
        place.sourceOffset = clip.dataStart;
        if (shareBlock != 0) {
            place.sourceOffset -= clip.dataStart % shareBlock;
            at = (at + shareBlock - 1) / shareBlock * shareBlock;
        }
        place.length = clip.dataEnd - place.sourceOffset;
        place.targetOffset = at;
        at += place.length;
        plan.clips.push_back(place);
    }
    return at;
}

} // namespace

std::optional<JoinPlan> PlanJoin(std::span<const ClipTables> clips, std::uint64_t shareBlock) {
    if (clips.empty()) return std::nullopt;
    const ClipTables& first = clips.front();
    for (const ClipTables& clip : clips)
        if (!SameTracks(first, clip)) return std::nullopt;
    const auto video = static_cast<std::size_t>(
        std::find_if(first.tracks.begin(), first.tracks.end(), IsVideo) - first.tracks.begin());
    const std::uint32_t videoScale = first.tracks[video].timeScale;
    const std::uint32_t movieScale = first.movieTimeScale;

    JoinPlan plan;
    // Where each clip's pictures start in the video's media.
    std::vector<std::uint64_t> starts;
    std::uint64_t videoTicks = 0;
    for (const ClipTables& clip : clips) {
        starts.push_back(videoTicks);
        videoTicks += clip.tracks[video].mediaDuration;
    }
    for (std::size_t t = 0; t < first.tracks.size(); ++t) {
        JoinedTrack joined;
        for (const ClipTables& clip : clips)
            joined.times.push_back(clip.tracks[t].samples.times);
        const TrackTables& track = first.tracks[t];
        if (t == video) {
            joined.mediaDuration = videoTicks;
            joined.presentedDuration = Rescaled(videoTicks, videoScale, movieScale);
        } else {
            const std::uint32_t scale = track.timeScale;
            const std::uint64_t shownFrom = track.edited ? track.editStart : 0;
            // The clips before the one before the present one are laid
            // for good: only a clip's successor shortens its last frames.
            std::uint64_t settled = 0;
            for (std::size_t c = 1; c < clips.size(); ++c) {
                const TrackTables& own = clips[c].tracks[t];
                const std::uint64_t target = shownFrom + Rescaled(starts[c], videoScale, scale);
                const std::uint64_t cursor = settled + Sum(joined.times[c - 1]);
                if (!FitSound(&joined.times[c - 1], joined.times[c], cursor, target, own.edited ? own.editStart : 0))
                    return std::nullopt;
                settled += Sum(joined.times[c - 1]);
            }
            const std::uint64_t cursor = settled + Sum(joined.times.back());
            joined.mediaDuration = cursor;
            // The sound ends where the last clip's edit ends it, against
            // that clip's first picture.
            const TrackTables& last = clips.back().tracks[t];
            const std::uint64_t lastShown =
                last.edited ? Rescaled(last.editDuration, movieScale, scale) : last.mediaDuration;
            const std::uint64_t end =
                std::min(cursor, shownFrom + Rescaled(starts.back(), videoScale, scale) + lastShown);
            joined.presentedDuration = Rescaled(end > shownFrom ? end - shownFrom : 0, scale, movieScale);
        }
        // The headers' durations are written wide where they outgrow 32
        // bits (WithDuration); the edit's entry is written with 32 bits.
        if (joined.presentedDuration > kMax32 && track.edited) return std::nullopt;
        plan.movieDuration = std::max(plan.movieDuration, joined.presentedDuration);
        plan.tracks.push_back(std::move(joined));
    }

    // 64-bit offsets, unless the whole video lies below 4 GiB with 32-bit
    // ones (a smaller movie box moves every clip only nearer the start).
    const auto size = [&] { return JoinedMovieSize(clips, plan); };
    plan.largeOffsets = true;
    Place(clips, shareBlock, plan);
    plan.movieSize = size();
    plan.fileSize = Place(clips, shareBlock, plan);
    if (plan.fileSize <= kMax32) {
        plan.largeOffsets = false;
        plan.movieSize = size();
        plan.fileSize = Place(clips, shareBlock, plan);
    }
    return plan;
}

} // namespace orvalen
