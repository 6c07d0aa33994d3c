#pragma once
// The entries of a track's sample tables as a clip states them: what the
// one reader of the tables (SampleTableReader) gives, and what the join
// and the recovery keep of a clip.
#include <cstdint>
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

// An entry of "ctts": `count` samples in a row whose presentation is
// `offset` ticks after their decoding (signed in version 1).
struct CompositionRun {
    std::uint32_t count = 0;
    std::uint32_t offset = 0;
    bool operator==(const CompositionRun&) const = default;
};

struct CompositionOffsets {
    std::uint8_t version = 0;
    std::vector<CompositionRun> runs;
};

// The entries of the tables as they stand. Whether the chunks of "stsc"
// agree with the chunk offsets and the sizes is judged by one rule for
// every reader (CheckChunkRuns); what else a user asks of them (a frame
// duration, a sound of one size) is its own.
struct SampleTableEntries {
    std::vector<TimeRun> times;
    std::uint32_t sampleSize = 0; // of every sample, or 0 when each has its own
    std::uint32_t sampleCount = 0;
    std::vector<std::uint32_t> sampleSizes; // sampleCount of them when sampleSize is 0, none otherwise
    std::vector<ChunkRun> chunkRuns;
    std::vector<std::uint64_t> chunkOffsets;
    bool operator==(const SampleTableEntries&) const = default;
};

} // namespace orvalen
