/*
 * Measures how long a clip lasts by its sample tables and how much of that belongs to samples
 * whose bytes lie inside the file. For each "trak" box, FindTrackBoxes locates the tables and
 * ReadTrackLength goes through the chunks in order, splitting each one's samples into kept and
 * lost. ChunkSampleCounts and SampleDurations are cursors that must move in step with the chunk
 * offsets, so each sample's duration is taken once, in track order. ReadClipLength then answers
 * with the first video track, or with the longest track when there is no video.
 */
#include "SampleTables.h"

#include "BoxFields.h"
#include "Mp4Fields.h"
#include "SampleTableReader.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};
constexpr FourCC kMediaInfo{'m', 'i', 'n', 'f'};
constexpr FourCC kSampleTable{'s', 't', 'b', 'l'};
constexpr FourCC kTimeToSample{'s', 't', 't', 's'};
constexpr FourCC kSampleSizes{'s', 't', 's', 'z'};
constexpr FourCC kSampleToChunk{'s', 't', 's', 'c'};
constexpr FourCC kChunkOffsets{'s', 't', 'c', 'o'};
constexpr FourCC kLargeChunkOffsets{'c', 'o', '6', '4'};
constexpr FourCC kVideo{'v', 'i', 'd', 'e'};

// The durations of a track's samples, in order, from the runs of "stts".
class SampleDurations {
public:
    explicit SampleDurations(const std::vector<TimeRun>& runs) : runs_(runs) {}

    // Adds the durations of the next `count` samples to `ticks`; false
    // when the runs end first or the sum overflows.
    bool Take(std::uint64_t count, std::uint64_t& ticks) {
        // Each turn takes a whole run or a part of one, not a single sample. With runs of 3 at 10
        // ticks and 2 at 20, taking 4 adds 30 and then 20, and leaves 1 sample in the second run
        // for the next call.
        while (count > 0) {
            if (inRun_ == 0) {
                if (!NextRun()) return false;
                // Goes round again because the new run may itself count no samples.
                continue;
            }
            const std::uint64_t taken = std::min(count, inRun_);
            // Below 2^64: both are 32-bit fields.
            const std::uint64_t duration = taken * delta_;
            // Tested before the sum, since unsigned addition would wrap without a sign of it. On
            // false, `ticks` may already hold the runs taken earlier in this call.
            if (ticks > std::numeric_limits<std::uint64_t>::max() - duration) return false;
            ticks += duration;
            inRun_ -= taken;
            count -= taken;
        }
        return true;
    }

    // Whether the runs list no sample after those taken.
    bool AllTaken() {
        // Runs that count no samples are passed over, so trailing ones do not make the table look
        // too long.
        while (inRun_ == 0 && NextRun()) {
        }
        return inRun_ == 0;
    }

private:
    // Replaces the current run, so it may be called only when `inRun_` is 0; otherwise the samples
    // left in it would be lost.
    bool NextRun() {
        if (next_ == runs_.size()) return false;
        inRun_ = runs_[next_].count;
        delta_ = runs_[next_].delta;
        ++next_;
        return true;
    }

    // Held by reference: the entries must outlive this object.
    const std::vector<TimeRun>& runs_;
    std::size_t next_ = 0;
    // Samples of the current run not yet taken; 0 also before the first run, which makes the first
    // Take fetch it.
    std::uint64_t inRun_ = 0;
    std::uint64_t delta_ = 0;
};

struct TrackBoxes {
    Box mediaHeader;
    SampleTableBoxes tables;
};

// Gives the first condition that is not Intact, and `found` is complete only when the result is
// Intact.
ClipCondition FindTrackBoxes(ClipBytes& bytes, const Box& track, std::uint64_t movieEnd, TrackBoxes& found) {
    const BoxHeaderRead media = FindChild(bytes, track, kMedia, movieEnd);
    if (media.condition != ClipCondition::Intact) return media.condition;
    const BoxHeaderRead header = FindChild(bytes, media.box, kMediaHeader, movieEnd);
    if (header.condition != ClipCondition::Intact) return header.condition;
    found.mediaHeader = header.box;
    const BoxHeaderRead info = FindChild(bytes, media.box, kMediaInfo, movieEnd);
    if (info.condition != ClipCondition::Intact) return info.condition;
    const BoxHeaderRead table = FindChild(bytes, info.box, kSampleTable, movieEnd);
    if (table.condition != ClipCondition::Intact) return table.condition;
    for (const auto& [type, box] :
         {std::pair{kTimeToSample, &found.tables.times}, std::pair{kSampleSizes, &found.tables.sizes},
          std::pair{kSampleToChunk, &found.tables.chunks}}) {
        const BoxHeaderRead read = FindChild(bytes, table.box, type, movieEnd);
        if (read.condition != ClipCondition::Intact) return read.condition;
        *box = read.box;
    }
    BoxHeaderRead offsets = FindChild(bytes, table.box, kChunkOffsets, movieEnd);
    // Damaged stands for a missing 32-bit table here, so the 64-bit one is looked for; a failed
    // read is passed on as it is.
    if (offsets.condition == ClipCondition::Damaged) {
        offsets = FindChild(bytes, table.box, kLargeChunkOffsets, movieEnd);
        found.tables.largeOffsets = true;
    }
    if (offsets.condition != ClipCondition::Intact) return offsets.condition;
    found.tables.offsets = offsets.box;
    return ClipCondition::Intact;
}

// The samples of one chunk whose bytes lie wholly inside the file: those
// before the first that does not, since a chunk's samples follow one
// another. `first` is the chunk's first sample in the track.
std::uint64_t SamplesInside(std::uint64_t start, std::uint64_t first, std::uint64_t count,
                            const SampleTableEntries& tables, std::uint64_t fileSize) {
    if (tables.sampleSize != 0) {
        // Equal sizes need no walk: in a file of 1000 bytes, a chunk of 5 samples of 30 bytes at
        // 900 has 100 / 30 = 3 inside. A start past the end is sorted out first, as the
        // subtraction would wrap.
        return start > fileSize ? 0 : std::min(count, (fileSize - start) / tables.sampleSize);
    }
    std::uint64_t inside = 0;
    for (std::uint64_t at = start; inside < count; ++inside) {
        // The index stays inside the list because CheckChunkRuns has matched the chunks' samples
        // to the sample count. With sizes 40, 50 and 20 from 900 in a file of 1000 bytes, the
        // third does not fit in the last 10, so 2 are inside.
        const std::uint64_t size = tables.sampleSizes[first + inside];
        if (at > fileSize || size > fileSize - at) break;
        at += size;
    }
    return inside;
}

ClipCondition ReadTrackLength(ClipBytes& bytes, const ReadAt& readAt, const Box& track, std::uint64_t movieEnd,
                              ClipLength& length) {
    TrackBoxes boxes;
    if (const ClipCondition found = FindTrackBoxes(bytes, track, movieEnd, boxes); found != ClipCondition::Intact) {
        return found;
    }
    const std::uint64_t fileSize = bytes.FileSize();
    BoxFields header(readAt, fileSize, boxes.mediaHeader);
    length.timeScale = ReadMediaHeader(header).timeScale;
    if (header.Condition() != ClipCondition::Intact) return header.Condition();
    const SampleTablesRead read = ReadSampleTables(readAt, fileSize, boxes.tables);
    if (read.condition != ClipCondition::Intact) return read.condition;
    // Ticks mean no length of time without a time scale. This comes after the tables, so a failed
    // read of them is reported first.
    if (length.timeScale == 0) return ClipCondition::Damaged;
    const SampleTableEntries& tables = read.entries;

    const std::uint64_t sampleCount = tables.sampleCount;
    // Must come before the loop: ChunkSampleCounts relies on entries that passed, and
    // SamplesInside on the sample numbers they lead to.
    const ClipCondition chunks = CheckChunkRuns(tables.chunkRuns, tables.chunkOffsets.size(), sampleCount);
    if (chunks != ClipCondition::Intact) return chunks;
    SampleDurations durations(tables.times);
    ChunkSampleCounts perChunk(tables.chunkRuns);
    std::uint64_t done = 0;
    std::uint64_t lostTicks = 0;
    // The loop does not stop at the first chunk past the end of the file: the offsets need not
    // rise, and the lost samples still count towards the whole length.
    for (const std::uint64_t start : tables.chunkOffsets) {
        const std::uint64_t count = perChunk.Next();
        const std::uint64_t inside = SamplesInside(start, done, count, tables, fileSize);
        // The kept samples come first in the chunk, so their durations must be taken first. Of 5
        // samples with 3 inside, the first 3 durations go to `keptTicks` and the next 2 to
        // `lostTicks`.
        if (!durations.Take(inside, length.keptTicks) || !durations.Take(count - inside, lostTicks)) {
            return ClipCondition::Damaged;
        }
        done += count;
    }
    // Take has caught a duration table that lists too few samples; this catches one that lists too
    // many.
    if (!durations.AllTaken()) return ClipCondition::Damaged;
    if (lostTicks > std::numeric_limits<std::uint64_t>::max() - length.keptTicks) return ClipCondition::Damaged;
    length.wholeTicks = length.keptTicks + lostTicks;
    return ClipCondition::Intact;
}

} // namespace

ClipLengthRead ReadClipLength(ClipBytes& bytes, const ReadAt& readAt, const Box& movie, const StreamFormat& format) {
    std::vector<ClipLength> lengths;
    ChildBoxes children(bytes, movie, movie.End());
    for (Box child; children.Next(child);) {
        if (child.type != kTrack) continue;
        ClipLength length;
        const ClipCondition condition = ReadTrackLength(bytes, readAt, child, movie.End(), length);
        // One track that cannot be measured fails the whole clip, even if another track would have
        // given the answer.
        if (condition != ClipCondition::Intact) return {condition, {}};
        lengths.push_back(length);
    }
    // The loop ends both after the last child and on a failure, and only the condition tells them
    // apart.
    if (children.Condition() != ClipCondition::Intact) return {children.Condition(), {}};
    // The reader of the format found one track per "trak" box, in order.
    if (lengths.empty() || lengths.size() != format.tracks.size()) return {ClipCondition::Damaged, {}};
    // Lengths and tracks are paired by index alone, which the equal counts above make possible.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (format.tracks[i].handler == kVideo) return {ClipCondition::Intact, lengths[i]};
    }
    // The list is not empty here, so there is an element to take; of equal lengths the first wins.
    return {ClipCondition::Intact, *std::max_element(lengths.begin(), lengths.end(), [](const auto& a, const auto& b) {
                return a.Whole() < b.Whole();
            })};
}

} // namespace orvalen
