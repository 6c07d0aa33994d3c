#include "MovieWriter.h"

#include "HeaderDuration.h"
#include "MemoryBoxes.h"
#include "SilentAac.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace orvalen {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// The time scale of "mvhd", which it keeps where "mdhd" does.
std::uint32_t MovieTimeScale(std::string_view box) {
    const auto header = Child(box, "mvhd");
    const auto read = header ? ReadMediaHeader(*header) : std::nullopt;
    return read ? read->timeScale : 0;
}

struct Chunk {
    std::uint64_t offset = 0; // in the rebuilt clip
    std::uint32_t samples = 0;
};

// What a track's sample tables list.
struct TrackTables {
    std::uint64_t sampleCount = 0;
    std::uint32_t sampleDuration = 0;
    // The last sample's, when it lasts longer: up to the end of the last
    // picture shown, when pictures before it in the order shown were cut.
    std::uint32_t lastDuration = 0;
    std::vector<std::uint32_t> compositionOffsets; // video with B-frames: one for each sample
    std::uint32_t fixedSize = 0;      // 0: each sample's own size in `sizes`
    std::vector<std::uint32_t> sizes; // when `fixedSize` is 0
    std::vector<std::uint32_t> keys;  // numbers of the key frames, from 1; video only
    std::vector<Chunk> chunks;
};

// The runs of `values` that hold one value: each run's length and value.
template <typename Each> void ForEachRun(const std::vector<std::uint32_t>& values, Each each) {
    for (std::size_t i = 0; i < values.size();) {
        auto end = i + 1;
        while (end < values.size() && values[end] == values[i])
            ++end;
        each(end - i, values[i]);
        i = end;
    }
}

void WriteSampleTables(BoxWriter& out, const TrackTables& tables, bool video) {
    const bool longerLast = tables.sampleCount != 0 && tables.lastDuration > tables.sampleDuration;
    const std::uint64_t evenSamples = longerLast ? tables.sampleCount - 1 : tables.sampleCount;
    out.FullBox("stts", 0, 0, [&](BoxWriter& out) {
        out.Number((evenSamples != 0 ? 1 : 0) + (longerLast ? 1 : 0), 4);
        if (evenSamples != 0) {
            out.Number(evenSamples, 4);
            out.Number(tables.sampleDuration, 4);
        }
        if (longerLast) {
            out.Number(1, 4);
            out.Number(tables.lastDuration, 4);
        }
    });
    // One entry for each run of samples with the same offset.
    std::uint64_t cttsEntries = 0;
    ForEachRun(tables.compositionOffsets, [&](std::size_t, std::uint32_t) { ++cttsEntries; });
    if (cttsEntries != 0) {
        out.FullBox("ctts", 0, 0, [&](BoxWriter& out) {
            out.Number(cttsEntries, 4);
            out.Entries(cttsEntries, 8, [&] {
                ForEachRun(tables.compositionOffsets, [&](std::size_t count, std::uint32_t offset) {
                    out.Number(count, 4);
                    out.Number(offset, 4);
                });
            });
        });
    }
    if (video) {
        out.FullBox("stss", 0, 0, [&](BoxWriter& out) {
            out.Number(tables.keys.size(), 4);
            out.Entries(tables.keys.size(), 4, [&] {
                for (const auto key : tables.keys)
                    out.Number(key, 4);
            });
        });
    }
    out.FullBox("stsz", 0, 0, [&](BoxWriter& out) {
        out.Number(tables.fixedSize, 4);
        out.Number(tables.sampleCount, 4);
        if (tables.fixedSize != 0) return;
        out.Entries(tables.sizes.size(), 4, [&] {
            for (const auto size : tables.sizes)
                out.Number(size, 4);
        });
    });
    // One entry for each run of chunks with the same number of samples.
    std::uint64_t entries = 0;
    for (std::size_t i = 0; i < tables.chunks.size(); ++i)
        if (i == 0 || tables.chunks[i].samples != tables.chunks[i - 1].samples) ++entries;
    out.FullBox("stsc", 0, 0, [&](BoxWriter& out) {
        out.Number(entries, 4);
        out.Entries(entries, 12, [&] {
            for (std::size_t i = 0; i < tables.chunks.size(); ++i) {
                if (i > 0 && tables.chunks[i].samples == tables.chunks[i - 1].samples) continue;
                out.Number(i + 1, 4);
                out.Number(tables.chunks[i].samples, 4);
                out.Number(1, 4);
            }
        });
    });
    const bool longOffsets = !tables.chunks.empty() && tables.chunks.back().offset > kMax32;
    out.FullBox(longOffsets ? "co64" : "stco", 0, 0, [&](BoxWriter& out) {
        const int width = longOffsets ? 8 : 4;
        out.Number(tables.chunks.size(), 4);
        out.Entries(tables.chunks.size(), width, [&] {
            for (const auto& chunk : tables.chunks)
                out.Number(chunk.offset, width);
        });
    });
}

// An edit list of one edit that shows the media from `mediaTime` on for
// `duration` in the movie's time scale, at its rate.
void WriteEditList(BoxWriter& out, std::uint64_t mediaTime, std::uint64_t duration) {
    const bool longTimes = mediaTime > 0x7FFFFFFF || duration > kMax32;
    out.Box("edts", [&](BoxWriter& out) {
        out.FullBox("elst", longTimes ? 1 : 0, 0, [&](BoxWriter& out) {
            out.Number(1, 4);
            out.Number(duration, longTimes ? 8 : 4);
            out.Number(mediaTime, longTimes ? 8 : 4);
            out.Number(0x10000, 4); // media_rate 1.0
        });
    });
}

// `mediaTime`: where the track's edit list starts its media, if it has one.
void WriteTrack(BoxWriter& out, const ReferenceTrackBoxes& boxes, const std::string& descriptions,
                const TrackTables& tables, bool video, std::uint32_t trackId, std::uint64_t mediaDuration,
                std::uint64_t movieDuration, std::optional<std::uint64_t> mediaTime) {
    out.Box("trak", [&](BoxWriter& out) {
        WriteHeader(out, boxes.trackHeader, movieDuration, trackId);
        if (mediaTime) WriteEditList(out, *mediaTime, movieDuration);
        out.Box("mdia", [&](BoxWriter& out) {
            WriteHeader(out, boxes.mediaHeader, mediaDuration);
            out.Bytes(boxes.handler);
            out.Box("minf", [&](BoxWriter& out) {
                out.Bytes(boxes.mediaInfoHeader);
                out.Bytes(boxes.dataInfo);
                out.Box("stbl", [&](BoxWriter& out) {
                    out.Bytes(descriptions);
                    WriteSampleTables(out, tables, video);
                });
            });
        });
    });
}

std::uint64_t InMovieTicks(std::uint64_t ticks, std::uint32_t from, std::uint32_t movieTimeScale) {
    return from == 0 ? 0 : ticks * movieTimeScale / from;
}

} // namespace

void WriteRebuiltClip(const RebuildPlan& plan, std::string_view cutClip, const ByteSink& sink) {
    const auto& reference = plan.reference;
    const auto& recovery = plan.recovery;
    const std::uint64_t videoDuration = recovery.frames.size() * static_cast<std::uint64_t>(reference.frameDuration);
    const bool aac = reference.sound == ReferenceSound::VariableSize;
    std::string silentFrame;
    const std::uint64_t silentFrames = plan.silentFrames;
    if (silentFrames != 0) {
        if (const auto config = ReadAacConfig(reference.soundDescriptions))
            silentFrame = SilentAacFrame(*config).value_or(std::string());
    }

    // The frames and the sound chunks in the order of the cut clip, copied
    // byte for byte; the frames that follow one another form a chunk. The
    // chunks' offsets count from the start of the "mdat" box's contents
    // until its header is known.
    std::vector<std::string_view> pieces;
    pieces.reserve(recovery.frames.size() + recovery.sound.size());
    std::uint64_t dataSize = 0;
    TrackTables video;
    video.sampleDuration = reference.frameDuration;
    TrackTables sound;
    sound.sampleDuration = reference.soundSampleDuration;
    std::size_t nextSound = 0;
    bool lastWasVideo = false;
    const auto copySound = [&](const RecoveredSound& chunk) {
        sound.chunks.push_back({dataSize, chunk.samples});
        sound.sampleCount += chunk.samples;
        sound.sizes.insert(sound.sizes.end(), chunk.frameSizes.begin(), chunk.frameSizes.end());
        pieces.push_back(cutClip.substr(chunk.offset, chunk.size));
        dataSize += pieces.back().size();
        lastWasVideo = false;
    };
    for (const auto& frame : recovery.frames) {
        while (nextSound < recovery.sound.size() && recovery.sound[nextSound].offset < frame.offset)
            copySound(recovery.sound[nextSound++]);
        if (lastWasVideo)
            ++video.chunks.back().samples;
        else
            video.chunks.push_back({dataSize, 1});
        lastWasVideo = true;
        ++video.sampleCount;
        video.sizes.push_back(static_cast<std::uint32_t>(frame.size));
        if (frame.key) video.keys.push_back(static_cast<std::uint32_t>(video.sampleCount));
        pieces.push_back(cutClip.substr(frame.offset, frame.size));
        dataSize += pieces.back().size();
    }
    while (nextSound < recovery.sound.size())
        copySound(recovery.sound[nextSound++]);
    // AAC frames each have their size: the kept ones theirs, the silent
    // ones after them one size.
    sound.fixedSize = aac ? 0 : reference.soundSampleSize;
    const bool silence = silentFrames != 0 && !silentFrame.empty();
    if (silence) {
        sound.chunks.push_back({dataSize, static_cast<std::uint32_t>(silentFrames)});
        sound.sampleCount += silentFrames;
        sound.sizes.insert(sound.sizes.end(), silentFrames, static_cast<std::uint32_t>(silentFrame.size()));
        dataSize += silentFrames * silentFrame.size();
    }
    const std::uint64_t dataStart = reference.fileType.size() + BoxHeaderSize(dataSize);
    for (TrackTables* tables : {&video, &sound})
        for (Chunk& chunk : tables->chunks)
            chunk.offset += dataStart;

    // Pictures shown in another order than decoded: each one's offset
    // from its decoding time to its place in the order shown, all moved by
    // as much as the edit list then hides again, as much as the
    // reference's, or more when the kept pictures' order needs it.
    std::optional<std::uint64_t> videoMediaTime;
    std::uint64_t videoShown = videoDuration; // up to the end of the last picture shown
    const auto& places = plan.presentationPlaces;
    if (!places.empty()) {
        const std::uint64_t frame = reference.frameDuration;
        std::uint64_t shift = reference.videoMediaTime.value_or(0);
        std::uint64_t lastPlace = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (i > places[i]) shift = std::max<std::uint64_t>(shift, (i - places[i]) * frame);
            lastPlace = std::max(lastPlace, places[i]);
        }
        for (std::size_t i = 0; i < places.size(); ++i)
            video.compositionOffsets.push_back(static_cast<std::uint32_t>(shift + places[i] * frame - i * frame));
        videoShown = (lastPlace + 1) * frame;
        if (videoShown > videoDuration)
            video.lastDuration = static_cast<std::uint32_t>(frame + videoShown - videoDuration);
        videoMediaTime = shift;
    }

    const auto& movieHeader = reference.movieHeader;
    const auto movieTimeScale = MovieTimeScale(movieHeader);
    const std::uint64_t soundDuration = sound.sampleCount * static_cast<std::uint64_t>(sound.sampleDuration);
    // The reference's sound edit hides what its encoder put before the
    // sound (AAC's priming frame); the kept frames begin with the same.
    const auto soundMediaTime = soundDuration > reference.soundMediaTime.value_or(0) ? reference.soundMediaTime
                                                                                       : std::nullopt;
    const auto videoMovieTicks = InMovieTicks(videoShown, reference.videoTimeScale, movieTimeScale);
    const auto soundMovieTicks =
        InMovieTicks(soundDuration - soundMediaTime.value_or(0), reference.soundTimeScale, movieTimeScale);
    const bool hasSound = reference.sound != ReferenceSound::None;

    WriteBoxes(sink, [&](BoxWriter& out) {
        out.Bytes(reference.fileType);
        out.Box("mdat", [&](BoxWriter& out) {
            for (const std::string_view piece : pieces)
                out.Borrowed(piece);
            if (silence)
                for (std::uint64_t i = 0; i < silentFrames; ++i)
                    out.Bytes(silentFrame);
        });
        out.Box("moov", [&](BoxWriter& out) {
            const auto movieTicks = hasSound ? std::max(videoMovieTicks, soundMovieTicks) : videoMovieTicks;
            WriteHeader(out, movieHeader, movieTicks, hasSound ? 3 : 2); // its next track ID
            WriteTrack(out, reference.videoBoxes, reference.videoDescriptions, video, true, 1, videoShown,
                       videoMovieTicks, videoMediaTime);
            if (hasSound)
                WriteTrack(out, reference.soundBoxes, reference.soundDescriptions, sound, false, 2, soundDuration,
                           soundMovieTicks, soundMediaTime);
        });
    });
}

} // namespace orvalen
