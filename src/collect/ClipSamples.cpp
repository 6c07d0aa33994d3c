#include "ClipSamples.h"

#include "BoxFields.h"
#include "Fragments.h"
#include "Mp4Boxes.h"
#include "Mp4Fields.h"
#include "SampleTableReader.h"
#include "StreamFormatReader.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kTrackHeader{'t', 'k', 'h', 'd'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};
constexpr FourCC kMediaInfo{'m', 'i', 'n', 'f'};
constexpr FourCC kSampleTable{'s', 't', 'b', 'l'};

// The box at the end of a path of types, each the first of its type
// inside the one before.
BoxHeaderRead Descend(ClipBytes& bytes, Box box, std::initializer_list<FourCC> path, std::uint64_t readEnd) {
    BoxHeaderRead read{ClipCondition::Intact, box};
    for (const FourCC& type : path) {
        read = FindChild(bytes, read.box, type, readEnd);
        if (read.condition != ClipCondition::Intact) return read;
    }
    return read;
}

// The samples of a track from its sample tables, chunk after chunk: the
// chunks of "stsc" must start at 1 and rise, each holding a sample, and
// the tables agree on the number of samples, as the check judges them.
ClipCondition TableSamples(const SampleTableEntries& tables, std::vector<ClipSample>& samples) {
    const std::uint64_t count = tables.sampleCount;
    std::vector<std::uint32_t> durations;
    durations.reserve(count);
    for (const TimeRun& run : tables.times) {
        if (run.count > count - durations.size()) return ClipCondition::Damaged;
        durations.insert(durations.end(), run.count, run.delta);
    }
    if (durations.size() != count) return ClipCondition::Damaged;
    const auto& runs = tables.chunkRuns;
    std::uint64_t sample = 0;
    for (std::size_t r = 0; r < runs.size() && sample < count; ++r) {
        const std::uint64_t first = runs[r].firstChunk;
        const std::uint64_t next = r + 1 < runs.size() ? runs[r + 1].firstChunk : tables.chunkOffsets.size() + 1;
        if ((r == 0 && first != 1) || next <= first || runs[r].samplesPerChunk == 0) {
            return ClipCondition::Damaged;
        }
        for (std::uint64_t chunk = first; chunk < next && chunk <= tables.chunkOffsets.size() && sample < count;
             ++chunk) {
            std::uint64_t at = tables.chunkOffsets[chunk - 1];
            for (std::uint32_t i = 0; i < runs[r].samplesPerChunk && sample < count; ++i, ++sample) {
                const std::uint32_t size = tables.sampleSize != 0 ? tables.sampleSize : tables.sampleSizes[sample];
                samples.push_back({at, size, durations[sample]});
                at += size;
            }
        }
    }
    return sample == count ? ClipCondition::Intact : ClipCondition::Damaged;
}

ClipCondition ReadTableTrack(ClipBytes& bytes, const ReadAt* readAt, std::string_view file, const Box& trak,
                             std::uint64_t movieEnd, TrackSamples& track) {
    const BoxHeaderRead header = FindChild(bytes, trak, kTrackHeader, movieEnd);
    if (header.condition != ClipCondition::Intact) return header.condition;
    BoxFields idFields(bytes, header.box);
    track.trackId = ReadTrackId(idFields);
    const BoxHeaderRead mdhd = Descend(bytes, trak, {kMedia, kMediaHeader}, movieEnd);
    if (mdhd.condition != ClipCondition::Intact) return mdhd.condition;
    BoxFields timeFields(bytes, mdhd.box);
    track.timeScale = ReadMediaHeader(timeFields).timeScale;
    if (idFields.Condition() != ClipCondition::Intact) return idFields.Condition();
    if (timeFields.Condition() != ClipCondition::Intact) return timeFields.Condition();
    const BoxHeaderRead stbl = Descend(bytes, trak, {kMedia, kMediaInfo, kSampleTable}, movieEnd);
    if (stbl.condition != ClipCondition::Intact) return stbl.condition;
    SampleTableBoxes boxes;
    for (const auto& [type, box] : {std::pair{FourCC{'s', 't', 't', 's'}, &boxes.times},
                                    std::pair{FourCC{'s', 't', 's', 'z'}, &boxes.sizes},
                                    std::pair{FourCC{'s', 't', 's', 'c'}, &boxes.chunks}}) {
        const BoxHeaderRead read = FindChild(bytes, stbl.box, type, movieEnd);
        if (read.condition != ClipCondition::Intact) return read.condition;
        *box = read.box;
    }
    BoxHeaderRead offsets = FindChild(bytes, stbl.box, {'s', 't', 'c', 'o'}, movieEnd);
    if (offsets.condition == ClipCondition::Damaged) {
        offsets = FindChild(bytes, stbl.box, {'c', 'o', '6', '4'}, movieEnd);
        boxes.largeOffsets = true;
    }
    if (offsets.condition != ClipCondition::Intact) return offsets.condition;
    boxes.offsets = offsets.box;
    const SampleTablesRead tables =
        readAt ? ReadSampleTables(*readAt, bytes.FileSize(), boxes) : ReadSampleTables(file, boxes);
    if (tables.condition != ClipCondition::Intact) return tables.condition;
    return TableSamples(tables.entries, track.samples);
}

ClipSamplesRead Failed(ClipCondition condition) { return {condition, false, {}}; }

ClipSamplesRead ReadSamples(ClipBytes& bytes, const ReadAt* readAt, std::string_view file) {
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    if (!walk.foundMovie) return Failed(walk.condition == ClipCondition::Unreadable ? walk.condition : ClipCondition::Damaged);
    const ClipCheckResult format = ReadStreamFormat(bytes, walk.movie);
    if (format.condition != ClipCondition::Intact) return Failed(format.condition);
    ClipSamplesRead read{ClipCondition::Intact, format.fragmented, {}};
    if (format.fragmented) {
        FragmentsRead fragments = ReadFragments(bytes, walk.movie, walk.fragments);
        read.condition = fragments.condition;
        read.tracks = std::move(fragments.tracks);
        return read;
    }
    for (std::uint64_t offset = walk.movie.ContentOffset(); offset < walk.movie.End();) {
        const BoxHeaderRead box = ReadBoxHeader(bytes, offset, walk.movie.End(), kMovieStep);
        if (box.condition != ClipCondition::Intact) return Failed(box.condition);
        if (box.box.type == kTrack) {
            TrackSamples track;
            track.handler = format.format.tracks[read.tracks.size()].handler;
            const ClipCondition condition = ReadTableTrack(bytes, readAt, file, box.box, walk.movie.End(), track);
            if (condition != ClipCondition::Intact) return Failed(condition);
            read.tracks.push_back(std::move(track));
        }
        offset = box.box.End();
    }
    return read;
}

} // namespace

ClipSamplesRead ReadClipSamples(std::uint64_t fileSize, const ReadAt& readAt) {
    ClipBytes bytes(fileSize, readAt);
    return ReadSamples(bytes, &readAt, {});
}

ClipSamplesRead ReadClipSamples(std::string_view file) {
    ClipBytes bytes(file);
    return ReadSamples(bytes, nullptr, file);
}

} // namespace orvalen
