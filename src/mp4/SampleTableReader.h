#pragma once
// The one reader of a track's sample tables: how long its samples last
// ("stts"), how large they are ("stsz"), how many of them each chunk holds
// ("stsc") and where each chunk starts ("stco", or "co64"). The check reads
// them from a clip cut short on disk, the recovery from a reference clip in
// memory; both through a ReadAt, so that one walk reads every table.
#include "BoxFields.h"
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "ClipSamples.h"
#include "Mp4Boxes.h"
#include "SampleTableEntries.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvalen {

// Where a track's tables lie, as the walk over its "stbl" box found them.
struct SampleTableBoxes {
    Box times;   // "stts"
    Box sizes;   // "stsz"
    Box chunks;  // "stsc"
    Box offsets; // "stco", or "co64" with 64-bit offsets
    bool largeOffsets = false;
};

struct SampleTablesRead {
    ClipCondition condition; // Intact when every table was read
    SampleTableEntries entries;
};

// The four tables, one after the other. Damaged when a box is too short
// for its fields or for the entries it counts; Unreadable when a read
// fails. Reads only inside the file, whose size the boxes must lie in.
SampleTablesRead ReadSampleTables(const ReadAt& readAt, std::uint64_t fileSize, const SampleTableBoxes& boxes);

// The same from the bytes of a whole file held in memory.
SampleTablesRead ReadSampleTables(std::string_view file, const SampleTableBoxes& boxes);

// The same through the bytes the walk over the movie reads.
SampleTablesRead ReadSampleTables(ClipBytes& bytes, const SampleTableBoxes& boxes);

// The entries of one table, each from its box's fields: "stts", "stsc";
// "stss", whose key frames must be among the track's `sampleCount`
// samples; "ctts" of version 0 or 1, whose runs must list exactly
// `sampleCount` samples. Damaged when a box is too short for its fields
// or the entries it counts, or its entries break those rules; Unreadable
// when a read fails.
ClipCondition ReadTimeRuns(BoxFields& table, std::vector<TimeRun>& runs);
ClipCondition ReadChunkRuns(BoxFields& table, std::vector<ChunkRun>& runs);
ClipCondition ReadSyncSamples(BoxFields& table, std::uint64_t sampleCount, std::vector<std::uint32_t>& samples);
ClipCondition ReadCompositionRuns(BoxFields& table, std::uint64_t sampleCount, CompositionOffsets& offsets);

// The one rule of "stsc", which every reader of a track's samples judges
// its entries by: the first names chunk 1, each after it a later chunk,
// none a chunk past the `chunkCount` that "stco" lists, each holds at
// least one sample a chunk, and the chunks together hold exactly the
// `sampleCount` samples of "stsz". Damaged otherwise. It looks at the
// entries alone, so that a reader that needs no chunk's place (the media
// counts) judges them without reading the chunk offsets.
ClipCondition CheckChunkRuns(const std::vector<ChunkRun>& runs, std::uint64_t chunkCount, std::uint64_t sampleCount);

// How many samples each chunk holds, asked for chunk 1, 2, ... in turn, by
// entries that CheckChunkRuns passed.
class ChunkSampleCounts {
public:
    explicit ChunkSampleCounts(const std::vector<ChunkRun>& runs) : runs_(runs) {}

    std::uint32_t Next() {
        ++chunk_;
        while (run_ + 1 < runs_.size() && runs_[run_ + 1].firstChunk <= chunk_)
            ++run_;
        return runs_[run_].samplesPerChunk;
    }

private:
    const std::vector<ChunkRun>& runs_;
    std::size_t run_ = 0;
    std::uint64_t chunk_ = 0;
};

// Every sample that the tables of a "trak" box (trak/mdia/minf/stbl) list,
// chunk after chunk, where it lies, how large and how long it is. Damaged
// when a table is missing or too short for its entries, the chunks of
// "stsc" do not start at 1 and rise, a chunk holds no sample, or the
// tables disagree on the number of samples, as the check judges them;
// Unreadable when a read fails. `movieEnd` as for FindChild.
ClipCondition ReadTrackTableSamples(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd,
                                    std::vector<ClipSample>& samples);

} // namespace orvalen
