#pragma once
// The one reader of a track's sample tables: how long its samples last
// ("stts"), how large they are ("stsz"), how many of them each chunk holds
// ("stsc") and where each chunk starts ("stco", or "co64"). The check reads
// them from a clip cut short on disk, the recovery from a reference clip in
// memory; both through a ReadAt, so that one walk reads every table.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "ClipSamples.h"
#include "Mp4Boxes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvalen {

// A run of "stts": `count` samples in a row, each lasting `delta` ticks.
struct TimeRun {
    std::uint32_t count = 0;
    std::uint32_t delta = 0;
    bool operator==(const TimeRun&) const = default;
};

// An entry of "stsc": each chunk from `firstChunk` (counting from 1) up to
// the one before the next entry's holds `samplesPerChunk` samples.
struct ChunkRun {
    std::uint32_t firstChunk = 0;
    std::uint32_t samplesPerChunk = 0;
    bool operator==(const ChunkRun&) const = default;
};

// Where a track's tables lie, as the walk over its "stbl" box found them.
struct SampleTableBoxes {
    Box times;   // "stts"
    Box sizes;   // "stsz"
    Box chunks;  // "stsc"
    Box offsets; // "stco", or "co64" with 64-bit offsets
    bool largeOffsets = false;
};

// The entries of the tables as they stand. Whether they agree with one
// another is for their users to judge: the check and the recovery ask
// different things of them.
struct SampleTableEntries {
    std::vector<TimeRun> times;
    std::uint32_t sampleSize = 0; // of every sample, or 0 when each has its own
    std::uint32_t sampleCount = 0;
    std::vector<std::uint32_t> sampleSizes; // sampleCount of them when sampleSize is 0, none otherwise
    std::vector<ChunkRun> chunkRuns;
    std::vector<std::uint64_t> chunkOffsets;
    bool operator==(const SampleTableEntries&) const = default;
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

// Every sample that the tables of a "trak" box (trak/mdia/minf/stbl) list,
// chunk after chunk, where it lies, how large and how long it is. Damaged
// when a table is missing or too short for its entries, the chunks of
// "stsc" do not start at 1 and rise, a chunk holds no sample, or the
// tables disagree on the number of samples, as the check judges them;
// Unreadable when a read fails. `movieEnd` as for FindChild.
ClipCondition ReadTrackTableSamples(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd,
                                    std::vector<ClipSample>& samples);

} // namespace orvalen
