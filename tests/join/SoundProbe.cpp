// Reads a video's sound with the program's own readers and prints what its
// timing says, for the tests and benchmarks of the sound's step with the
// pictures, on the program's own joins and on ffmpeg's alike:
//   orvalen-sound-probe VIDEO [CLIP...]
// Lines of `name value`: the sound's time scale, its frames' decoded
// length (AAC-LC: 1024 samples, 960 with short frames, from its "esds"),
// the frames, how many of them last another time than that, and the
// samples they decode to against the track's duration, each after the
// first edit; then, for each clip given (in join order), how far the first
// sound its edit shows plays from its first picture in the video, in ms:
// both found in the video by their bytes and placed by the video's edits.
#include "ClipSamples.h"
#include "MemoryBoxes.h"
#include "SilentAac.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orvalen {
namespace {

struct Track {
    std::vector<ClipSample> samples;
    std::vector<std::uint64_t> times; // each sample's decoding time
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;       // every sample's together
    std::uint64_t mediaStart = 0;      // where the first edit that shows media starts in it
    double emptyStart = 0;             // seconds of empty edits before it
    std::optional<AacConfig> config;
};

struct Video {
    std::string bytes;
    Track pictures;
    std::optional<Track> sound;
};

std::optional<Video> ReadVideo(const char* path) {
    std::ifstream in(path, std::ios::binary);
    Video video;
    video.bytes.assign(std::istreambuf_iterator<char>(in), {});
    const ClipSamplesRead read = ReadClipSamples(video.bytes);
    const auto moov = Child(video.bytes, "moov");
    if (read.condition != ClipCondition::Intact || !moov) return std::nullopt;
    const auto movieHeader = Child(moov->content, "mvhd");
    const auto movieScale = movieHeader ? ReadMediaHeader(*movieHeader) : std::nullopt;
    if (!movieScale) return std::nullopt;
    std::size_t t = 0;
    bool pictures = false;
    for (const MemoryBox& trak : Boxes(moov->content)) {
        if (trak.type != "trak") continue;
        if (t >= read.tracks.size()) return std::nullopt;
        const TrackSamples& samples = read.tracks[t++];
        const std::string_view handler(samples.handler.data(), 4);
        if (handler != "vide" && handler != "soun") continue;
        Track track;
        track.samples = samples.samples;
        track.timeScale = samples.timeScale;
        for (const ClipSample& sample : track.samples) {
            track.times.push_back(track.duration);
            track.duration += sample.duration;
        }
        if (const auto list = Descend(trak.content, {"edts", "elst"})) {
            for (const Edit& edit : ReadEditList(*list).value_or(std::vector<Edit>{})) {
                if (!edit.mediaTime) {
                    track.emptyStart += static_cast<double>(edit.duration) / movieScale->timeScale;
                    continue;
                }
                track.mediaStart = *edit.mediaTime;
                break;
            }
        }
        if (handler == "soun") {
            if (const auto stsd = Descend(trak.content, {"mdia", "minf", "stbl", "stsd"}))
                track.config = ReadAacConfig(stsd->whole);
            video.sound = std::move(track);
        } else if (!pictures) {
            video.pictures = std::move(track);
            pictures = true;
        }
    }
    if (!pictures) return std::nullopt;
    return video;
}

std::string_view BytesOf(const Video& video, const ClipSample& sample) {
    return std::string_view(video.bytes).substr(sample.offset, sample.size);
}

// When the sample decoding at `decode` plays, in seconds of the video's
// presentation, less its own offset in "ctts", which a clip's samples keep
// in the video.
double Presented(const Track& track, std::uint64_t decode) {
    return track.emptyStart +
           (static_cast<double>(decode) - static_cast<double>(track.mediaStart)) / track.timeScale;
}

// The first sample of `clip` at or after `from` in `video`, found by its
// bytes and those of the two after it; the video's samples when none.
std::size_t Find(const Video& video, const Track& in, const Video& clip, const Track& own, std::size_t sample,
                 std::size_t from) {
    for (std::size_t at = from; at < in.samples.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < 3 && sample + i < own.samples.size(); ++i)
            same = at + i < in.samples.size() &&
                   BytesOf(video, in.samples[at + i]) == BytesOf(clip, own.samples[sample + i]);
        if (same) return at;
    }
    return in.samples.size();
}

int Probe(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvalen-sound-probe VIDEO [CLIP...]\n");
        return 2;
    }
    const std::optional<Video> video = ReadVideo(argv[1]);
    if (!video) {
        std::fprintf(stderr, "orvalen-sound-probe: %s is no video its readers read\n", argv[1]);
        return 1;
    }
    if (!video->sound) {
        std::printf("sound none\n");
        return 0;
    }
    const Track& sound = *video->sound;
    const std::uint64_t frame = sound.config && sound.config->shortFrames ? 960 : 1024;
    std::uint64_t other = 0;
    for (const ClipSample& sample : sound.samples)
        other += sample.duration != frame ? 1 : 0;
    std::printf("scale %u\nframe %llu\nframes %zu\nother-durations %llu\n", sound.timeScale,
                static_cast<unsigned long long>(frame), sound.samples.size(),
                static_cast<unsigned long long>(other));
    std::printf("decoded-after-edit %lld\ntrack-after-edit %lld\n",
                static_cast<long long>(sound.samples.size() * frame - sound.mediaStart),
                static_cast<long long>(sound.duration - sound.mediaStart));
    std::size_t soundFrom = 0;
    std::size_t picturesFrom = 0;
    for (int c = 2; c < argc; ++c) {
        const std::optional<Video> clip = ReadVideo(argv[c]);
        if (!clip || !clip->sound) {
            std::fprintf(stderr, "orvalen-sound-probe: %s has no sound its readers read\n", argv[c]);
            return 1;
        }
        const Track& own = *clip->sound;
        std::size_t shown = 0;
        while (shown + 1 < own.times.size() && own.times[shown + 1] <= own.mediaStart)
            ++shown;
        const std::size_t soundAt = Find(*video, sound, *clip, own, shown, soundFrom);
        // Its second picture: ffmpeg's join puts the clip's parameter sets
        // into its first.
        const std::size_t picture = clip->pictures.samples.size() > 1 ? 1 : 0;
        const std::size_t pictureAt = Find(*video, video->pictures, *clip, clip->pictures, picture, picturesFrom);
        if (soundAt == sound.samples.size() || pictureAt == video->pictures.samples.size()) {
            std::printf("clip %d not-found\n", c - 2);
            continue;
        }
        // Where the clip's own presentation starts in the video, as its
        // pictures and as its sound say.
        const double pictures = Presented(video->pictures, video->pictures.times[pictureAt]) -
                                Presented(clip->pictures, clip->pictures.times[picture]);
        const double heard = Presented(sound, sound.times[soundAt]) - Presented(own, own.times[shown]);
        std::printf("clip %d offset-ms %.3f\n", c - 2, (heard - pictures) * 1000);
        soundFrom = soundAt + 1;
        picturesFrom = pictureAt + 1;
    }
    return 0;
}

} // namespace
} // namespace orvalen

int main(int argc, char** argv) { return orvalen::Probe(argc, argv); }
