#include "MovieWriter.h"

#include "HeaderDuration.h"
#include "SilentAac.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace orvalen {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

void PutNumber(std::string& out, std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A box of `content`, with a 64-bit size when a 32-bit one cannot hold it.
std::string BoxOf(std::string_view type, std::string_view content) {
    std::string box;
    const std::uint64_t size = content.size() + 8;
    if (size > kMax32) {
        PutNumber(box, 1, 4);
        box += type;
        PutNumber(box, size + 8, 8);
    } else {
        PutNumber(box, size, 4);
        box += type;
    }
    box += content;
    return box;
}

// A box with version 0 and flags 0 before `content`.
std::string FullBoxOf(std::string_view type, std::string_view content) {
    return BoxOf(type, std::string(4, '\0') + std::string(content));
}

std::size_t ContentOffset(const std::string& box) {
    return box.size() >= 16 && box.compare(0, 4, std::string("\0\0\0\1", 4)) == 0 ? 16 : 8;
}

// A field of a box copied from the reference, which it writes anew; the
// offset counts from the box's contents.
void SetField(std::string& box, std::size_t offset, int count, std::uint64_t value) {
    const auto start = ContentOffset(box) + offset;
    std::string number;
    PutNumber(number, value, count);
    if (start + count <= box.size()) box.replace(start, count, number);
}

std::uint64_t ReadField(const std::string& box, std::size_t offset, int count) {
    const auto start = ContentOffset(box) + offset;
    std::uint64_t value = 0;
    for (int i = 0; i < count && start + i < box.size(); ++i)
        value = (value << 8) | static_cast<unsigned char>(box[start + i]);
    return value;
}

bool LongTimes(const std::string& box) {
    const auto header = ContentOffset(box);
    return box.size() > header && box[header] == 1;
}

std::string TrackHeader(const std::string& tkhd, std::uint32_t trackId, std::uint64_t duration) {
    std::string box = WithDuration(tkhd, duration);
    SetField(box, LongTimes(box) ? 20 : 12, 4, trackId);
    return box;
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

std::string SampleTables(const TrackTables& tables, bool video) {
    std::string stts;
    const bool longerLast = tables.sampleCount != 0 && tables.lastDuration > tables.sampleDuration;
    const std::uint64_t evenSamples = longerLast ? tables.sampleCount - 1 : tables.sampleCount;
    PutNumber(stts, (evenSamples != 0 ? 1 : 0) + (longerLast ? 1 : 0), 4);
    if (evenSamples != 0) {
        PutNumber(stts, evenSamples, 4);
        PutNumber(stts, tables.sampleDuration, 4);
    }
    if (longerLast) {
        PutNumber(stts, 1, 4);
        PutNumber(stts, tables.lastDuration, 4);
    }
    // One entry for each run of samples with the same offset.
    std::string ctts;
    std::uint32_t cttsEntries = 0;
    for (std::size_t i = 0; i < tables.compositionOffsets.size();) {
        auto end = i + 1;
        while (end < tables.compositionOffsets.size() && tables.compositionOffsets[end] == tables.compositionOffsets[i])
            ++end;
        PutNumber(ctts, end - i, 4);
        PutNumber(ctts, tables.compositionOffsets[i], 4);
        ++cttsEntries;
        i = end;
    }
    std::string stsz;
    PutNumber(stsz, tables.fixedSize, 4);
    PutNumber(stsz, tables.sampleCount, 4);
    if (tables.fixedSize == 0)
        for (const auto size : tables.sizes)
            PutNumber(stsz, size, 4);
    // One entry for each run of chunks with the same number of samples.
    std::string stscEntries;
    std::uint32_t entries = 0;
    for (std::size_t i = 0; i < tables.chunks.size(); ++i) {
        if (i > 0 && tables.chunks[i].samples == tables.chunks[i - 1].samples) continue;
        PutNumber(stscEntries, i + 1, 4);
        PutNumber(stscEntries, tables.chunks[i].samples, 4);
        PutNumber(stscEntries, 1, 4);
        ++entries;
    }
    std::string stsc;
    PutNumber(stsc, entries, 4);
    stsc += stscEntries;
    const bool longOffsets = !tables.chunks.empty() && tables.chunks.back().offset > kMax32;
    std::string stco;
    PutNumber(stco, tables.chunks.size(), 4);
    for (const auto& chunk : tables.chunks)
        PutNumber(stco, chunk.offset, longOffsets ? 8 : 4);
    std::string result = FullBoxOf("stts", stts);
    if (cttsEntries != 0) {
        std::string count;
        PutNumber(count, cttsEntries, 4);
        result += FullBoxOf("ctts", count + ctts);
    }
    if (video) {
        std::string stss;
        PutNumber(stss, tables.keys.size(), 4);
        for (const auto key : tables.keys)
            PutNumber(stss, key, 4);
        result += FullBoxOf("stss", stss);
    }
    result += FullBoxOf("stsz", stsz) + FullBoxOf("stsc", stsc) + FullBoxOf(longOffsets ? "co64" : "stco", stco);
    return result;
}

// An edit list of one edit that shows the media from `mediaTime` on for
// `duration` in the movie's time scale, at its rate.
std::string EditList(std::uint64_t mediaTime, std::uint64_t duration) {
    const bool longTimes = mediaTime > 0x7FFFFFFF || duration > kMax32;
    std::string elst;
    PutNumber(elst, longTimes ? 1 : 0, 1);
    PutNumber(elst, 0, 3);
    PutNumber(elst, 1, 4);
    PutNumber(elst, duration, longTimes ? 8 : 4);
    PutNumber(elst, mediaTime, longTimes ? 8 : 4);
    PutNumber(elst, 0x10000, 4); // media_rate 1.0
    return BoxOf("edts", BoxOf("elst", elst));
}

// `mediaTime`: where the track's edit list starts its media, if it has one.
std::string Track(const ReferenceTrackBoxes& boxes, const std::string& descriptions, const TrackTables& tables,
                  bool video, std::uint32_t trackId, std::uint64_t mediaDuration, std::uint64_t movieDuration,
                  std::optional<std::uint64_t> mediaTime) {
    const auto tkhd = TrackHeader(boxes.trackHeader, trackId, movieDuration);
    const auto mdhd = WithDuration(boxes.mediaHeader, mediaDuration);
    const auto stbl = BoxOf("stbl", descriptions + SampleTables(tables, video));
    const auto minf = BoxOf("minf", boxes.mediaInfoHeader + boxes.dataInfo + stbl);
    const auto edits = mediaTime ? EditList(*mediaTime, movieDuration) : std::string();
    return BoxOf("trak", tkhd + edits + BoxOf("mdia", mdhd + boxes.handler + minf));
}

std::uint64_t InMovieTicks(std::uint64_t ticks, std::uint32_t from, std::uint32_t movieTimeScale) {
    return from == 0 ? 0 : ticks * movieTimeScale / from;
}

} // namespace

std::string WriteRebuiltClip(const RebuildPlan& plan, std::string_view cutClip) {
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

    std::uint64_t dataSize = silentFrames * silentFrame.size();
    for (const auto& frame : recovery.frames)
        dataSize += frame.size;
    for (const auto& chunk : recovery.sound)
        dataSize += chunk.size;
    const std::uint64_t mdatHeader = dataSize + 8 > kMax32 ? 16 : 8;

    std::string clip = reference.fileType;
    clip.reserve(clip.size() + mdatHeader + dataSize + 4096);
    if (mdatHeader == 16) {
        PutNumber(clip, 1, 4);
        clip += "mdat";
        PutNumber(clip, dataSize + 16, 8);
    } else {
        PutNumber(clip, dataSize + 8, 4);
        clip += "mdat";
    }

    // The frames and the sound chunks in the order of the cut clip, copied
    // byte for byte; the frames that follow one another form a chunk.
    TrackTables video;
    video.sampleDuration = reference.frameDuration;
    TrackTables sound;
    sound.sampleDuration = reference.soundSampleDuration;
    std::size_t nextSound = 0;
    bool lastWasVideo = false;
    const auto copySound = [&](const RecoveredSound& chunk) {
        sound.chunks.push_back({clip.size(), chunk.samples});
        sound.sampleCount += chunk.samples;
        sound.sizes.insert(sound.sizes.end(), chunk.frameSizes.begin(), chunk.frameSizes.end());
        clip += cutClip.substr(chunk.offset, chunk.size);
        lastWasVideo = false;
    };
    for (const auto& frame : recovery.frames) {
        while (nextSound < recovery.sound.size() && recovery.sound[nextSound].offset < frame.offset)
            copySound(recovery.sound[nextSound++]);
        if (lastWasVideo)
            ++video.chunks.back().samples;
        else
            video.chunks.push_back({clip.size(), 1});
        lastWasVideo = true;
        ++video.sampleCount;
        video.sizes.push_back(static_cast<std::uint32_t>(frame.size));
        if (frame.key) video.keys.push_back(static_cast<std::uint32_t>(video.sampleCount));
        clip += cutClip.substr(frame.offset, frame.size);
    }
    while (nextSound < recovery.sound.size())
        copySound(recovery.sound[nextSound++]);
    // AAC frames each have their size: the kept ones theirs, the silent
    // ones after them one size.
    sound.fixedSize = aac ? 0 : reference.soundSampleSize;
    if (silentFrames != 0 && !silentFrame.empty()) {
        sound.chunks.push_back({clip.size(), static_cast<std::uint32_t>(silentFrames)});
        sound.sampleCount += silentFrames;
        sound.sizes.insert(sound.sizes.end(), silentFrames, static_cast<std::uint32_t>(silentFrame.size()));
        for (std::uint64_t i = 0; i < silentFrames; ++i)
            clip += silentFrame;
    }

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
    const auto movieTimeScale = static_cast<std::uint32_t>(ReadField(movieHeader, LongTimes(movieHeader) ? 20 : 12, 4));
    const std::uint64_t soundDuration = sound.sampleCount * static_cast<std::uint64_t>(sound.sampleDuration);
    // The reference's sound edit hides what its encoder put before the
    // sound (AAC's priming frame); the kept frames begin with the same.
    const auto soundMediaTime = soundDuration > reference.soundMediaTime.value_or(0) ? reference.soundMediaTime
                                                                                       : std::nullopt;
    const auto videoMovieTicks = InMovieTicks(videoShown, reference.videoTimeScale, movieTimeScale);
    const auto soundMovieTicks =
        InMovieTicks(soundDuration - soundMediaTime.value_or(0), reference.soundTimeScale, movieTimeScale);
    const bool hasSound = reference.sound != ReferenceSound::None;

    auto mvhd = WithDuration(movieHeader, hasSound ? std::max(videoMovieTicks, soundMovieTicks) : videoMovieTicks);
    SetField(mvhd, mvhd.size() - ContentOffset(mvhd) - 4, 4, hasSound ? 3 : 2); // next_track_ID
    std::string movie = mvhd + Track(reference.videoBoxes, reference.videoDescriptions, video, true, 1, videoShown,
                                     videoMovieTicks, videoMediaTime);
    if (hasSound)
        movie += Track(reference.soundBoxes, reference.soundDescriptions, sound, false, 2, soundDuration,
                       soundMovieTicks, soundMediaTime);
    clip += BoxOf("moov", movie);
    return clip;
}

} // namespace orvalen
