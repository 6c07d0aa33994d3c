#include "TimelapseVideo.h"

#include "AppError.h"
#include "BoxWriter.h"
#include "ClipBytes.h"
#include "ClipTables.h"
#include "FileCopy.h"
#include "JoinedMovie.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

namespace orvalen {
namespace {

// The data is written in "mdat" boxes of about this size, each known
// whole before it is written: a key frame made distinct may change size,
// and the file is written from its start to its end.
constexpr std::size_t kPiece = 8 << 20;
// A rewritten idr_pic_id adds at most a few bytes, its emulation
// prevention a few more.
constexpr std::uint64_t kRewriteSlack = 16;

struct KeyFrame {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint64_t time = 0; // of presentation, from the earliest sample's
};

struct TrackKeyFrames {
    std::vector<KeyFrame> keys;
    std::uint64_t end = 0; // when the last picture shown ends
};

// Every key frame of the track, where it lies and when it is shown (its
// decoding time and its offset of "ctts": with B-frames a key frame is
// decoded before pictures shown ahead of it); none when its tables
// disagree.
std::optional<TrackKeyFrames> KeyFramesOf(const TrackTables& track) {
    const SampleTableEntries& samples = track.samples;
    std::vector<KeyFrame> keys;
    std::vector<std::int64_t> shownAt;
    std::size_t sync = 0;
    std::uint32_t sample = 0; // from 1, as "stss" counts
    std::int64_t time = 0, earliest = INT64_MAX, end = INT64_MIN;
    std::size_t run = 0, composition = 0;
    std::uint32_t inRun = 0, inComposition = 0;
    for (std::size_t c = 0; c < samples.chunkRuns.size(); ++c) {
        const std::uint64_t lastChunk = c + 1 < samples.chunkRuns.size() ? samples.chunkRuns[c + 1].firstChunk - 1
                                                                         : samples.chunkOffsets.size();
        for (std::uint64_t chunk = samples.chunkRuns[c].firstChunk; chunk <= lastChunk; ++chunk) {
            if (chunk == 0 || chunk > samples.chunkOffsets.size()) return std::nullopt;
            std::uint64_t offset = samples.chunkOffsets[chunk - 1];
            for (std::uint32_t s = 0; s < samples.chunkRuns[c].samplesPerChunk; ++s) {
                if (sample >= samples.sampleCount) return std::nullopt;
                const std::uint32_t size = samples.sampleSize != 0 ? samples.sampleSize : samples.sampleSizes[sample];
                ++sample;
                while (run < samples.times.size() && inRun == samples.times[run].count) {
                    ++run;
                    inRun = 0;
                }
                if (run == samples.times.size()) return std::nullopt;
                ++inRun;
                std::int64_t shown = time;
                if (!track.compositions.empty()) {
                    while (composition < track.compositions.size() &&
                           inComposition == track.compositions[composition].count) {
                        ++composition;
                        inComposition = 0;
                    }
                    if (composition == track.compositions.size()) return std::nullopt;
                    ++inComposition;
                    const std::uint32_t shift = track.compositions[composition].offset;
                    shown += track.compositionVersion == 1 ? static_cast<std::int32_t>(shift)
                                                           : static_cast<std::int64_t>(shift);
                }
                const std::uint32_t delta = samples.times[run].delta;
                earliest = std::min(earliest, shown);
                end = std::max(end, shown + static_cast<std::int64_t>(delta));
                const bool key = track.allSync || (sync < track.syncSamples.size() && track.syncSamples[sync] == sample);
                if (key) {
                    keys.push_back(KeyFrame{offset, size, 0});
                    shownAt.push_back(shown);
                    if (!track.allSync) ++sync;
                }
                time += delta;
                offset += size;
            }
        }
    }
    if (sample != samples.sampleCount) return std::nullopt;
    TrackKeyFrames found;
    if (keys.empty()) return found;
    // Key frames are shown in the order they are decoded; one that says
    // otherwise is shown at the time of the one before it.
    std::int64_t previous = earliest;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        previous = std::max(previous, shownAt[k]);
        keys[k].time = static_cast<std::uint64_t>(previous - earliest);
    }
    found.keys = std::move(keys);
    found.end = static_cast<std::uint64_t>(end - earliest);
    return found;
}

// The video's "moov" box as the time-lapse reads it: its header and its
// first picture track, without the track's edits (ffmpeg starts a joined
// video with an empty one), its sound and other tracks left out, so that
// the join's reader of a clip's tables reads what the time-lapse needs of
// any video. "mvex" stays: a fragmented video's samples are not in its
// tables.
std::optional<std::string> PictureMovie(std::string_view movie) {
    const auto moov = Child(movie, "moov");
    if (!moov) return std::nullopt;
    std::vector<std::string_view> kept;
    std::optional<MemoryBox> picture;
    for (const MemoryBox& box : Boxes(moov->content)) {
        if (box.type == "mvhd" || box.type == "mvex") kept.push_back(box.whole);
        if (box.type != "trak" || picture) continue;
        const auto handler = Descend(box.content, {"mdia", "hdlr"});
        const std::optional<FourCC> type = handler ? ReadHandlerType(*handler) : std::nullopt;
        if (type == FourCC{'v', 'i', 'd', 'e'}) picture = box;
    }
    if (!picture) return std::nullopt;
    return BoxBytes([&](BoxWriter& out) {
        out.Box("moov", [&](BoxWriter& movieBox) {
            for (const std::string_view box : kept)
                movieBox.Bytes(box);
            movieBox.Box("trak", [&](BoxWriter& track) {
                for (const MemoryBox& part : Boxes(picture->content)) {
                    if (part.type == "tkhd" || part.type == "mdia") track.Bytes(part.whole);
                }
            });
        });
    });
}

// The video's tables: its "ftyp" box, which opens every MP4 the program
// and ffmpeg write, and its "moov" box, found by the check's walk over the
// top-level boxes, which must tile the file and hold no fragments.
std::optional<ClipTables> ReadPictureTables(const std::u16string& path) {
    constexpr std::uint64_t kLargestMovie = 1ull << 30; // a day's tables take some 30 MB
    const SourceFile file(path);
    const std::uint64_t size = file.Size();
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<unsigned char> buffer) {
        return file.ReadAt(offset, buffer);
    };
    ClipBytes bytes(size, readAt);
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    if (walk.condition != ClipCondition::Intact || !walk.foundMovie || !walk.fragments.empty() ||
        walk.movie.size > kLargestMovie)
        return std::nullopt;
    const auto whole = [&file](std::uint64_t offset, std::uint64_t length) -> std::optional<std::string> {
        std::string box(static_cast<std::size_t>(length), '\0');
        if (!file.ReadAt(offset, std::span(reinterpret_cast<unsigned char*>(box.data()), box.size())))
            return std::nullopt;
        return box;
    };
    const BoxHeaderRead first = ReadBoxHeader(bytes, 0, size, 16);
    if (first.condition != ClipCondition::Intact || first.box.type != FourCC{'f', 't', 'y', 'p'} ||
        first.box.size > 4096)
        return std::nullopt;
    const std::optional<std::string> fileType = whole(0, first.box.size);
    const std::optional<std::string> movie = whole(walk.movie.offset, walk.movie.size);
    if (!fileType || !movie) return std::nullopt;
    const std::optional<std::string> picture = PictureMovie(*movie);
    if (!picture) return std::nullopt;
    return ClipTablesOf(*fileType, *picture, size);
}

// The time-lapse's one track as a clip's tables, and its timing as a
// join's plan: the "moov" box is written by the join's writer.
std::uint64_t WriteMovie(const TimelapseSource& source, const std::vector<std::uint32_t>& sizes,
                         const std::vector<std::uint64_t>& chunkOffsets, const std::vector<std::uint32_t>& chunkSamples,
                         TargetFile& out) {
    ClipTables clip;
    clip.fileType = source.fileType;
    clip.movieHeader = source.movieHeader;
    clip.movieTimeScale = source.movieTimeScale;
    TrackTables track;
    track.handler = FourCC{'v', 'i', 'd', 'e'};
    track.trackHeader = source.trackHeader;
    track.mediaHeader = source.mediaHeader;
    track.handlerBox = source.handlerBox;
    track.mediaInfoHeader = source.mediaInfoHeader;
    track.dataInfo = source.dataInfo;
    track.descriptions = source.descriptions;
    track.timeScale = source.timeScale;
    track.samples.sampleCount = static_cast<std::uint32_t>(sizes.size());
    track.samples.sampleSizes = sizes;
    for (std::size_t c = 0; c < chunkSamples.size(); ++c) {
        if (c == 0 || chunkSamples[c] != chunkSamples[c - 1])
            track.samples.chunkRuns.push_back(ChunkRun{static_cast<std::uint32_t>(c + 1), chunkSamples[c]});
    }
    track.samples.chunkOffsets = chunkOffsets;
    track.chunkCount = chunkOffsets.size();
    track.mediaDuration = source.duration;
    JoinedTrack timing;
    timing.times.emplace_back();
    for (const ShownSample& shown : source.shown) {
        std::vector<TimeRun>& runs = timing.times.back();
        const auto delta = static_cast<std::uint32_t>(shown.duration);
        if (!runs.empty() && runs.back().delta == delta) ++runs.back().count;
        else runs.push_back(TimeRun{1, delta});
    }
    track.samples.times = timing.times.back();
    timing.mediaDuration = source.duration;
    timing.presentedDuration =
        (source.duration * source.movieTimeScale + source.timeScale / 2) / std::max<std::uint32_t>(source.timeScale, 1);
    clip.tracks.push_back(std::move(track));
    JoinedMovie movie;
    movie.clips.push_back(ClipPlacement{});
    movie.tracks.push_back(std::move(timing));
    movie.movieDuration = movie.tracks.back().presentedDuration;
    movie.largeOffsets = !chunkOffsets.empty() && chunkOffsets.back() > 0xFFFFFFFFu;
    const std::span<const ClipTables> clips(&clip, 1);
    movie.movieBoxes = CountJoinedMovie(clips, movie);
    return WriteJoinedMovie(clips, movie, [&out](std::string_view bytes) { out.Append(bytes); });
}

} // namespace

std::variant<TimelapseSource, TimelapseRefusal> PlanTimelapse(const std::u16string& video, std::uint32_t speed) {
    std::optional<ClipTables> tables;
    try {
        tables = ReadPictureTables(video);
    } catch (const AppError&) {
        return TimelapseRefusal::NoIndex;
    }
    if (!tables) return TimelapseRefusal::NoIndex;
    const auto picture = std::find_if(tables->tracks.begin(), tables->tracks.end(), [](const TrackTables& track) {
        return track.handler == FourCC{'v', 'i', 'd', 'e'};
    });
    if (picture == tables->tracks.end()) return TimelapseRefusal::NoKeyFrames;
    std::optional<KeyFrameCoding> coding = ReadKeyFrameCoding(picture->descriptions);
    if (!coding) return TimelapseRefusal::UnknownCoding;
    const std::optional<TrackKeyFrames> found = KeyFramesOf(*picture);
    if (!found) return TimelapseRefusal::NoIndex;
    if (found->keys.empty() || picture->timeScale == 0) return TimelapseRefusal::NoKeyFrames;
    const std::vector<KeyFrame>* keys = &found->keys;
    std::vector<std::uint64_t> times;
    times.reserve(keys->size());
    for (const KeyFrame& key : *keys)
        times.push_back(key.time);
    const TimelapseSelection selection = SelectKeyFrames(times, found->end, picture->timeScale, speed);
    TimelapseSource source;
    source.video = video;
    source.videoSize = tables->fileSize;
    source.fileType = std::move(tables->fileType);
    source.movieHeader = std::move(tables->movieHeader);
    source.movieTimeScale = tables->movieTimeScale;
    source.trackHeader = std::move(picture->trackHeader);
    source.mediaHeader = std::move(picture->mediaHeader);
    source.handlerBox = std::move(picture->handlerBox);
    source.mediaInfoHeader = std::move(picture->mediaInfoHeader);
    source.dataInfo = std::move(picture->dataInfo);
    source.descriptions = std::move(picture->descriptions);
    source.timeScale = picture->timeScale;
    source.coding = std::move(*coding);
    source.duration = selection.duration;
    for (const ShownKeyFrame& shown : selection.shown) {
        const KeyFrame& key = (*keys)[shown.keyFrame];
        // "stts" holds 32-bit durations.
        if (shown.duration > 0xFFFFFFFFu) return TimelapseRefusal::NoIndex;
        source.shown.push_back(ShownSample{key.offset, key.size, shown.duration});
    }
    return source;
}

std::chrono::duration<double> TimelapseLength(const TimelapseSource& source) {
    return std::chrono::duration<double>(static_cast<double>(source.duration) / source.timeScale);
}

std::uint64_t TimelapseLargestSize(const TimelapseSource& source) {
    std::uint64_t data = 0;
    for (const ShownSample& shown : source.shown)
        data += shown.size + kRewriteSlack;
    // The boxes copied, each sample's size, duration and chunk, and an
    // "mdat" header for each piece.
    const std::uint64_t boxes = source.fileType.size() + source.movieHeader.size() + source.trackHeader.size() +
                                source.mediaHeader.size() + source.handlerBox.size() + source.mediaInfoHeader.size() +
                                source.dataInfo.size() + source.descriptions.size() + 1024;
    return boxes + data + 24 * source.shown.size() + 32 * (data / kPiece + 1);
}

TimelapseWritten WriteTimelapse(const TimelapseSource& source, const std::u16string& target, std::stop_token stop) {
    const SourceFile video(source.video);
    if (video.Size() != source.videoSize) throw AppError(ErrorKind::ClipChanged, source.video);
    TargetFile out(target);
    out.Append(source.fileType);
    KeyFramePictures pictures(source.coding);
    std::vector<std::uint32_t> sizes;
    sizes.reserve(source.shown.size());
    std::vector<std::uint64_t> chunkOffsets;
    std::vector<std::uint32_t> chunkSamples;
    std::string piece;
    piece.reserve(kPiece + (1 << 20));
    std::string sample;
    std::uint32_t inPiece = 0;
    const auto flush = [&] {
        if (inPiece == 0) return;
        out.Append(LargeBoxHeader("mdat", piece.size() + kLargeBoxHeaderSize));
        chunkOffsets.push_back(out.Size());
        chunkSamples.push_back(inPiece);
        out.Append(piece);
        piece.clear();
        inPiece = 0;
    };
    for (const ShownSample& shown : source.shown) {
        sample.resize(shown.size);
        if (!video.ReadAt(shown.offset, std::span(reinterpret_cast<unsigned char*>(sample.data()), sample.size())))
            throw AppError(ErrorKind::ClipChanged, source.video);
        const KeyFrameBytes bytes = pictures.Next(sample);
        if (bytes.refusal != TimelapseRefusal::None) return bytes.refusal;
        const std::string& kept = bytes.rewritten ? *bytes.rewritten : sample;
        piece += kept;
        sizes.push_back(static_cast<std::uint32_t>(kept.size()));
        ++inPiece;
        if (piece.size() >= kPiece) {
            flush();
            if (stop.stop_requested()) return TimelapseStopped{};
        }
    }
    flush();
    WriteMovie(source, sizes, chunkOffsets, chunkSamples, out);
    out.Finish();
    return std::monostate{};
}

} // namespace orvalen
