#include "MediaCounts.h"

#include "BoxFields.h"
#include "ClipSamples.h"
#include "Mp4Boxes.h"
#include "Mp4Fields.h"
#include "SampleTableReader.h"

#include <algorithm>
#include <limits>
#include <map>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};

struct Walk {
    ClipBytes& bytes;
    const ReadAt& readAt;
    std::uint64_t movieEnd;

    bool Child(const Box& parent, const char* type, Box& found) const {
        const FourCC wanted{type[0], type[1], type[2], type[3]};
        const BoxHeaderRead read = FindChild(bytes, parent, wanted, movieEnd);
        found = read.box;
        return read.condition == ClipCondition::Intact;
    }
};

// The media time at which the first edit that shows media starts, in the
// track's own time scale; 0 without an edit list.
std::uint64_t ReadSkippedTicks(BoxFields& list) {
    for (const Edit& edit : ReadEditList(list)) {
        if (edit.mediaTime) return *edit.mediaTime;
    }
    return 0;
}

// The durations of "stts" into the counts: how long the samples last, the
// usual and the longest; false when they do not list `samples` samples.
bool AddDurations(const std::vector<TimeRun>& runs, std::uint64_t samples, TrackCounts& counts) {
    std::uint64_t listed = 0;
    std::uint32_t usualCount = 0;
    for (const TimeRun& run : runs) {
        if (run.count > 0) counts.longestSample = std::max(counts.longestSample, run.delta);
        if (run.count > usualCount) {
            usualCount = run.count;
            counts.usualSample = run.delta;
        }
        listed += run.count;
        counts.keptTicks += static_cast<std::uint64_t>(run.count) * run.delta;
    }
    return listed == samples;
}

// A track of a file whose boxes tile it: every sample it lists is in the
// file, and the count of "stsz" is the count kept. Its sizes, four bytes a
// sample (millions in a day's video), need no reading; the entries of
// "stsc" (a few) are judged by the one rule against the counts of "stco"
// and "stsz", and its chunks must start inside the file.
ClipCondition ReadWholeTrack(const ReadAt& readAt, std::uint64_t fileSize, const SampleTableBoxes& boxes,
                             TrackCounts& counts) {
    BoxFields sizes(readAt, fileSize, boxes.sizes);
    sizes.Next(4); // version and flags
    const std::uint64_t sampleSize = sizes.Next(4);
    counts.samples = sizes.Next(4);
    if (sizes.Condition() != ClipCondition::Intact) return sizes.Condition();
    if (sampleSize == 0 && !sizes.Holds(counts.samples, 4)) return ClipCondition::Damaged;
    counts.keptSamples = counts.samples;
    BoxFields times(readAt, fileSize, boxes.times);
    std::vector<TimeRun> runs;
    if (const ClipCondition read = ReadTimeRuns(times, runs); read != ClipCondition::Intact) return read;
    if (!AddDurations(runs, counts.samples, counts)) return ClipCondition::Damaged;
    BoxFields chunks(readAt, fileSize, boxes.chunks);
    std::vector<ChunkRun> chunkRuns;
    if (const ClipCondition read = ReadChunkRuns(chunks, chunkRuns); read != ClipCondition::Intact) return read;
    // The first chunk and the last: a day's video has some hundred
    // thousand, and reading every one would cost as much as the rest of
    // the walk.
    BoxFields offsets(readAt, fileSize, boxes.offsets);
    offsets.Next(4);
    const std::uint64_t chunkCount = offsets.Next(4);
    const std::size_t offsetSize = boxes.largeOffsets ? 8 : 4;
    if (!offsets.Holds(chunkCount, offsetSize)) return ClipCondition::Damaged;
    if (const ClipCondition rule = CheckChunkRuns(chunkRuns, chunkCount, counts.samples); rule != ClipCondition::Intact)
        return rule;
    if (chunkCount == 0) return ClipCondition::Intact;
    Box last = boxes.offsets;
    last.headerSize = boxes.offsets.headerSize + 8 + (chunkCount - 1) * offsetSize;
    BoxFields lastOffset(readAt, fileSize, last);
    if (offsets.Next(offsetSize) >= fileSize || lastOffset.Next(offsetSize) >= fileSize) return ClipCondition::Damaged;
    if (offsets.Condition() != ClipCondition::Intact) return offsets.Condition();
    return lastOffset.Condition();
}

// The track's media header, handler and edit list; with `tables`, its
// sample tables too, the fast way that a file whose boxes tile it allows.
ClipCondition ReadTrack(const Walk& walk, const Box& track, bool tables, TrackCounts& counts) {
    Box media, header, handler, info, table;
    if (!walk.Child(track, "mdia", media) || !walk.Child(media, "mdhd", header) ||
        !walk.Child(media, "hdlr", handler) || !walk.Child(media, "minf", info) || !walk.Child(info, "stbl", table))
        return ClipCondition::Damaged;
    const std::uint64_t fileSize = walk.bytes.FileSize();
    BoxFields headerFields(walk.readAt, fileSize, header);
    counts.timeScale = ReadMediaHeader(headerFields).timeScale;
    BoxFields handlerFields(walk.readAt, fileSize, handler);
    counts.handler = ReadHandlerType(handlerFields);
    if (headerFields.Condition() != ClipCondition::Intact || handlerFields.Condition() != ClipCondition::Intact)
        return ClipCondition::Damaged;
    if (counts.timeScale == 0) return ClipCondition::Damaged;
    Box edits, editList;
    if (walk.Child(track, "edts", edits) && walk.Child(edits, "elst", editList)) {
        BoxFields listFields(walk.readAt, fileSize, editList);
        counts.skippedTicks = ReadSkippedTicks(listFields);
    }
    if (!tables) return ClipCondition::Intact;

    SampleTableBoxes boxes;
    if (!walk.Child(table, "stts", boxes.times) || !walk.Child(table, "stsz", boxes.sizes) ||
        !walk.Child(table, "stsc", boxes.chunks))
        return ClipCondition::Damaged;
    if (!walk.Child(table, "stco", boxes.offsets)) {
        if (!walk.Child(table, "co64", boxes.offsets)) return ClipCondition::Damaged;
        boxes.largeOffsets = true;
    }
    return ReadWholeTrack(walk.readAt, fileSize, boxes, counts);
}

// The counts of a track from its samples one by one, as the one reader of
// sample tables and fragments gives them: those whose bytes lie wholly in
// the file are kept.
void AddSamples(const TrackSamples& track, std::uint64_t fileSize, TrackCounts& counts) {
    counts.samples = track.samples.size();
    std::map<std::uint32_t, std::uint64_t> durations; // duration -> how many samples have it
    for (const ClipSample& sample : track.samples) {
        ++durations[sample.duration];
        counts.longestSample = std::max(counts.longestSample, sample.duration);
        if (sample.offset <= fileSize && sample.size <= fileSize - sample.offset) {
            ++counts.keptSamples;
            counts.keptTicks += sample.duration;
        }
    }
    std::uint64_t usualCount = 0;
    for (const auto& [duration, count] : durations) {
        if (count > usualCount) {
            usualCount = count;
            counts.usualSample = duration;
        }
    }
}

} // namespace

std::chrono::duration<double> TrackCounts::Held() const {
    if (timeScale == 0) return {};
    return std::chrono::duration<double>(static_cast<double>(keptSamples) * usualSample / timeScale);
}

std::chrono::duration<double> TrackCounts::HeldPlayed() const {
    if (timeScale == 0) return {};
    return Held() - std::chrono::duration<double>(static_cast<double>(skippedTicks) / timeScale);
}

std::chrono::duration<double> TrackCounts::LongestSample() const {
    return std::chrono::duration<double>(timeScale == 0 ? 0.0 : static_cast<double>(longestSample) / timeScale);
}

const TrackCounts* MediaCounts::Track(const FourCC& handler) const {
    for (const TrackCounts& track : tracks) {
        if (track.handler == handler) return &track;
    }
    return nullptr;
}

MediaCounts ReadMediaCounts(std::uint64_t fileSize, const ReadAt& readAt) {
    ClipBytes bytes(fileSize, readAt);
    const TopLevelWalk top = WalkTopLevelBoxes(bytes);
    MediaCounts counts;
    // A fragmented clip that the end of the file tears inside a fragment
    // still holds the samples before the tear.
    const bool torn = top.condition == ClipCondition::Damaged && top.foundMovie && top.tornAfterMovie;
    if (top.condition != ClipCondition::Intact && top.condition != ClipCondition::CutShort && !torn) {
        counts.condition = top.condition;
        return counts;
    }
    const Walk walk{bytes, readAt, top.movie.End()};
    // A plain file whose boxes tile it holds every sample its tables list,
    // and a day's video is counted from the tables' headers alone. A clip
    // cut short, or a fragmented one, is counted sample by sample.
    Box extends;
    const bool fragmented = walk.Child(top.movie, "mvex", extends);
    const bool fast = top.condition == ClipCondition::Intact && !fragmented;
    ClipSamplesRead samples;
    if (!fast) {
        samples = ReadClipSamples(fileSize, readAt);
        if (samples.condition != ClipCondition::Intact) {
            counts.condition = samples.condition;
            return counts;
        }
    }
    ChildBoxes children(bytes, top.movie, top.movie.End());
    for (Box child; children.Next(child);) {
        if (child.type == kTrack) {
            TrackCounts track;
            ClipCondition condition = ReadTrack(walk, child, fast, track);
            if (!fast && condition == ClipCondition::Intact) {
                const std::size_t index = counts.tracks.size();
                if (index < samples.tracks.size() && samples.tracks[index].handler == track.handler)
                    AddSamples(samples.tracks[index], fileSize, track);
                else
                    condition = ClipCondition::Damaged;
            }
            if (condition != ClipCondition::Intact) {
                counts.condition = condition;
                counts.tracks.clear();
                return counts;
            }
            counts.tracks.push_back(track);
        }
    }
    if (children.Condition() != ClipCondition::Intact) {
        counts.condition = children.Condition();
        return counts;
    }
    const bool allKept = std::all_of(counts.tracks.begin(), counts.tracks.end(),
                                     [](const TrackCounts& track) { return track.keptSamples == track.samples; });
    if (counts.tracks.empty())
        counts.condition = ClipCondition::Damaged;
    else
        counts.condition = top.condition == ClipCondition::Intact && allKept ? ClipCondition::Intact : ClipCondition::CutShort;
    return counts;
}

} // namespace orvalen
