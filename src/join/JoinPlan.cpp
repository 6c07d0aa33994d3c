#include "JoinPlan.h"

#include "SampleDescription.h"
#include "SilentAac.h"

#include <algorithm>
#include <limits>

namespace orvalen {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kDataHeader = kLargeBoxHeaderSize; // "mdat" with a 64-bit size, whatever the video's size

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
    if (clip.tracks.size() != first.tracks.size() || clip.movieTimeScale != first.movieTimeScale ||
        clip.soundToEncode != first.soundToEncode)
        return false;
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

// The ticks of the track's time scale that one of its AAC frames lasts as
// it decodes (1024 samples of AAC-LC, 960 with short frames), or none for
// other sound, or for a time scale in which a frame is no whole number of
// ticks.
std::optional<std::uint32_t> DecodedFrameTicks(const AacConfig& config, std::uint32_t timeScale) {
    static constexpr std::uint32_t kFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                     22050, 16000, 12000, 11025, 8000,  7350};
    if (config.objectType != 2 || config.samplingIndex < 0 || config.samplingIndex >= 13) return std::nullopt;
    const std::uint64_t rate = kFrequencies[config.samplingIndex];
    const std::uint64_t ticks = std::uint64_t{config.shortFrames ? 960u : 1024u} * timeScale;
    if (ticks % rate != 0 || ticks / rate == 0 || ticks / rate > kMax32) return std::nullopt;
    return static_cast<std::uint32_t>(ticks / rate);
}

// The ticks one Opus packet of the clips' track `t` lasts as it decodes,
// which its tables state packet by packet: none unless every packet of
// every clip lasts the same, but for a clip's last, which may be shorter
// (where its encoder ended the sound); packets of varying length cannot be
// laid in whole frames of one duration.
std::optional<std::uint32_t> OpusFrameTicks(std::span<const ClipTables> clips, std::size_t t) {
    std::uint32_t frame = 0;
    for (const ClipTables& clip : clips) {
        const std::vector<TimeRun>& times = clip.tracks[t].samples.times;
        for (std::size_t r = 0; r < times.size(); ++r) {
            const TimeRun& run = times[r];
            if (run.count == 0) continue;
            const bool last = r + 1 == times.size() && run.count == 1;
            if (frame == 0 && !last) frame = run.delta;
            if (last ? run.delta > frame && frame != 0 : run.delta != frame) return std::nullopt;
        }
    }
    if (frame == 0) return std::nullopt;
    return frame;
}

// The frame of the clip's own timing that holds the first sample its edit
// shows, and how far into that frame the edit starts.
void ShownFrameOf(const TrackTables& track, ClipSound& sound) {
    const std::uint64_t edit = track.edited ? track.editStart : 0;
    std::uint64_t start = 0;
    std::uint64_t frame = 0;
    for (const TimeRun& run : track.samples.times) {
        if (run.delta != 0 && (edit - start) / run.delta < run.count) {
            const std::uint64_t within = (edit - start) / run.delta;
            sound.shownFrame = frame + within;
            sound.shownOffset = edit - start - within * run.delta;
            return;
        }
        start += std::uint64_t{run.count} * run.delta;
        frame += run.count;
    }
    sound.shownFrame = frame;
    sound.shownOffset = edit - start;
}

// Lays the clips' sound track `t` in whole frames (FitSoundToPictures),
// each clip's pictures starting at `starts` in the pictures' scale; false
// when its frames are no AAC whose decoded length is known, nor Opus
// packets of one length, or silence is needed that the program cannot
// make for it (it makes silent AAC frames only).
bool FitSound(std::span<const ClipTables> clips, std::size_t t, std::size_t video,
              const std::vector<std::uint64_t>& starts, std::uint64_t videoTicks, JoinedTrack& joined,
              std::string& silentFrame) {
    const TrackTables& first = clips.front().tracks[t];
    const bool opus = first.codec == FourCC{'O', 'p', 'u', 's'};
    const std::optional<AacConfig> config = opus ? std::nullopt : ReadAacConfig(first.descriptions);
    if (!opus && !config) return false;
    const std::optional<std::uint32_t> frame = opus ? OpusFrameTicks(clips, t) : DecodedFrameTicks(*config, first.timeScale);
    if (!frame) return false;
    const std::uint32_t videoScale = clips.front().tracks[video].timeScale;
    const std::uint64_t shownFrom = first.edited ? first.editStart : 0;
    std::vector<ClipSound> sounds;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const TrackTables& own = clips[c].tracks[t];
        // Dropped frames would leave these tables wrong; sound has none.
        if (!own.allSync || own.compositionCount != 0) return false;
        ClipSound sound;
        sound.frames = own.samples.sampleCount;
        ShownFrameOf(own, sound);
        const std::uint64_t end = c + 1 < clips.size() ? starts[c + 1] : videoTicks;
        sound.pictureStart = shownFrom + Rescaled(starts[c], videoScale, first.timeScale);
        sound.pictureEnd = shownFrom + Rescaled(end, videoScale, first.timeScale);
        sounds.push_back(sound);
    }
    const FittedSound fitted = FitSoundToPictures(sounds, *frame);
    joined.kept = fitted.clips;
    joined.times.clear();
    bool silence = false;
    for (const FittedClip& kept : fitted.clips) {
        const std::uint64_t count = kept.silentBefore + (kept.last - kept.first);
        if (count > kMax32) return false;
        joined.times.push_back({TimeRun{static_cast<std::uint32_t>(count), *frame}});
        silence = silence || kept.silentBefore != 0;
    }
    if (silence) {
        if (!config) return false;
        const std::optional<std::string> silent = SilentAacFrame(*config);
        if (!silent) return false;
        silentFrame = *silent;
    }
    joined.mediaDuration = fitted.frames * *frame;
    return true;
}

// Each clip's data after the movie box of `movieSize`; the video's size.
std::uint64_t Place(std::span<const ClipTables> clips, std::uint64_t shareBlock, JoinPlan& plan) {
    plan.dataOffset = clips.front().fileType.size() + plan.movieSize;
    std::uint64_t at = plan.dataOffset + kDataHeader;
    plan.clips.clear();
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const ClipTables& clip = clips[c];
        ClipPlacement place;
        // The silent frames put in before the clip's sound lie before its
        // data, in the order the sound plays.
        for (const JoinedTrack& track : plan.tracks)
            if (!track.kept.empty()) place.silentFrames = track.kept[c].silentBefore;
        place.silenceOffset = at;
        at += place.silentFrames * plan.silentFrame.size();
        place.sourceOffset = clip.dataStart;
        if (shareBlock != 0) {
            place.sourceOffset -= clip.dataStart % shareBlock;
            at = (at + shareBlock - 1) / shareBlock * shareBlock;
        }
        place.length = clip.dataEnd - place.sourceOffset;
        place.targetOffset = at;
        at += place.length;
        // Encoded sound: a file of the run folder, copied whole, never
        // shared.
        if (clip.soundFile) {
            place.soundSourceOffset = clip.soundFile->dataStart;
            place.soundLength = clip.soundFile->dataEnd - clip.soundFile->dataStart;
            place.soundTargetOffset = at;
            at += place.soundLength;
        }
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
            if (!FitSound(clips, t, video, starts, videoTicks, joined, plan.silentFrame)) return std::nullopt;
            const std::uint64_t cursor = joined.mediaDuration;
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

    // 32-bit offsets when the whole video lies below 4 GiB with them, and
    // 64-bit ones, a larger box, otherwise.
    const auto count = [&] {
        plan.movieBoxes = CountJoinedMovie(clips, plan);
        plan.movieSize = plan.movieBoxes.total;
        plan.fileSize = Place(clips, shareBlock, plan);
    };
    plan.largeOffsets = false;
    count();
    if (plan.fileSize > kMax32) {
        plan.largeOffsets = true;
        count();
    }
    return plan;
}

} // namespace orvalen
