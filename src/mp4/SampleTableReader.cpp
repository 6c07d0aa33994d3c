/*
 * Turns the raw fields of a track's sample tables into lists of entries, and can join the
 * durations, sizes, chunk runs and chunk offsets into one list of samples. The ReadSampleTables
 * overloads differ only in where the bytes come from and meet in ReadTables, which reads four
 * tables in a fixed order and stops at the first failure. BoxFields acts as a cursor, so fields
 * must be taken in box order, and it also carries the condition that the table readers return.
 * CheckChunkRuns has to pass before ChunkSampleCounts is used, since only then do chunks and
 * samples add up.
 */
#include "SampleTableReader.h"

#include "BoxFields.h"

#include <cstring>
#include <span>

namespace orvalen {
namespace {

std::uint32_t Next32(BoxFields& table) { return static_cast<std::uint32_t>(table.Next(4)); }

// The version and flags, then the count of entries, which must fit in the
// rest of the box.
std::uint32_t EntryCount(BoxFields& table, std::size_t entrySize) {
    table.Next(4); // version and flags
    const std::uint32_t count = Next32(table);
    // Zero for a count that does not fit makes the caller's reserve and loop do nothing, so a
    // count of 4 billion in a 16-byte box costs no memory. The caller then returns the table's
    // condition.
    return table.Holds(count, entrySize) ? count : 0;
}

} // namespace

ClipCondition ReadTimeRuns(BoxFields& table, std::vector<TimeRun>& runs) {
    const std::uint32_t count = EntryCount(table, 8);
    runs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t samples = Next32(table);
        runs.push_back({samples, Next32(table)});
    }
    return table.Condition();
}

namespace {

// One common size leaves sampleSizes empty, so a user must look at sampleSize before indexing the
// list. The sample count is kept either way.
ClipCondition ReadSizes(BoxFields table, SampleTableEntries& entries) {
    table.Next(4); // version and flags
    // EntryCount does not suit this table, because the common size stands between the flags and
    // the count, and a nonzero one means that no list follows.
    entries.sampleSize = Next32(table);
    entries.sampleCount = Next32(table);
    if (entries.sampleSize != 0 || !table.Holds(entries.sampleCount, 4)) return table.Condition();
    entries.sampleSizes.reserve(entries.sampleCount);
    for (std::uint32_t i = 0; i < entries.sampleCount; ++i)
        entries.sampleSizes.push_back(Next32(table));
    return table.Condition();
}

} // namespace

ClipCondition ReadChunkRuns(BoxFields& table, std::vector<ChunkRun>& runs) {
    const std::uint32_t count = EntryCount(table, 12);
    runs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t first = Next32(table);
        runs.push_back({first, Next32(table)});
        // Not kept, but it must be read past: otherwise the next entry would start 4 bytes early,
        // at this index.
        table.Next(4); // sample description index
    }
    return table.Condition();
}

namespace {

ClipCondition ReadChunkOffsets(BoxFields table, bool large, std::vector<std::uint64_t>& offsets) {
    const std::size_t size = large ? 8 : 4;
    // The fit test and the reads below must use the same entry size, or a count could pass that
    // the box cannot hold.
    const std::uint32_t count = EntryCount(table, size);
    offsets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        offsets.push_back(table.Next(size));
    return table.Condition();
}

// The samples of a track from its sample tables, chunk after chunk, the
// chunks of "stsc" judged by the one rule (CheckChunkRuns) and the
// durations of "stts" listing every sample.
ClipCondition TableSamples(const SampleTableEntries& tables, std::vector<ClipSample>& samples) {
    const std::uint64_t count = tables.sampleCount;
    std::vector<std::uint32_t> durations;
    durations.reserve(count);
    for (const TimeRun& run : tables.times) {
        // There are never more durations than samples here, so the subtraction cannot wrap, and a
        // run is measured before it is expanded. With 5 samples, runs of 3 at 10 ticks and 2 at 20
        // give 10, 10, 10, 20, 20; a second run of 3 is Damaged, as only 2 are left.
        if (run.count > count - durations.size()) return ClipCondition::Damaged;
        durations.insert(durations.end(), run.count, run.delta);
    }
    if (durations.size() != count) return ClipCondition::Damaged;
    // Once this passes, the chunks hold exactly `count` samples, which keeps `sample` inside
    // `durations` and `sampleSizes` below. Nothing is added to `samples` before it, so a Damaged
    // track leaves the caller's list as it was.
    const ClipCondition chunks = CheckChunkRuns(tables.chunkRuns, tables.chunkOffsets.size(), count);
    if (chunks != ClipCondition::Intact) return chunks;
    ChunkSampleCounts perChunk(tables.chunkRuns);
    std::uint64_t sample = 0;
    for (const std::uint64_t offset : tables.chunkOffsets) {
        std::uint64_t at = offset;
        // A chunk's samples lie back to back: from offset 1000, sizes 10, 20 and 30 give the
        // places 1000, 1010 and 1030. `sample` runs on across chunks, while `at` starts anew with
        // each.
        for (std::uint32_t i = perChunk.Next(); i > 0; --i, ++sample) {
            const std::uint32_t size = tables.sampleSize != 0 ? tables.sampleSize : tables.sampleSizes[sample];
            samples.push_back({at, size, durations[sample]});
            at += size;
        }
    }
    return ClipCondition::Intact;
}

// `fields` makes a BoxFields from a Box, which is all that differs between reading through a
// ReadAt and through a ClipBytes.
template <class Fields> SampleTablesRead ReadTables(const Fields& fields, const SampleTableBoxes& boxes) {
    SampleTablesRead read{ClipCondition::Intact, {}};
    SampleTableEntries& entries = read.entries;
    const auto whole = [&read] { return read.condition == ClipCondition::Intact; };
    // A table is read only when those before it were: the first one that
    // fails gives the condition, and nothing after it is read.
    BoxFields times = fields(boxes.times);
    // ReadTimeRuns and ReadChunkRuns take their fields by reference and so need a named BoxFields;
    // the other two take theirs by value and accept a temporary.
    read.condition = ReadTimeRuns(times, entries.times);
    if (whole()) read.condition = ReadSizes(fields(boxes.sizes), entries);
    if (whole()) {
        BoxFields chunks = fields(boxes.chunks);
        read.condition = ReadChunkRuns(chunks, entries.chunkRuns);
    }
    if (whole()) read.condition = ReadChunkOffsets(fields(boxes.offsets), boxes.largeOffsets, entries.chunkOffsets);
    // Entries read before the failure are dropped, so a caller gets either four whole tables or
    // none.
    if (!whole()) entries = {};
    return read;
}

} // namespace

ClipCondition ReadSyncSamples(BoxFields& table, std::uint64_t sampleCount, std::vector<std::uint32_t>& samples) {
    const std::uint32_t count = EntryCount(table, 4);
    samples.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t sample = Next32(table);
        // Tested before the number is judged, so that a failed read gives its own condition and
        // not Damaged for a sample number that was never read.
        if (table.Condition() != ClipCondition::Intact) break;
        // Sample numbers count from 1, so with 30 samples 30 is the last good one.
        if (sample == 0 || sample > sampleCount) return ClipCondition::Damaged;
        samples.push_back(sample);
    }
    return table.Condition();
}

ClipCondition ReadCompositionRuns(BoxFields& table, std::uint64_t sampleCount, CompositionOffsets& offsets) {
    const std::uint64_t version = table.Next(1);
    table.Skip(3); // flags
    // The version is judged only if it was read; a failed read falls through to the returns of the
    // table's condition.
    if (table.Condition() == ClipCondition::Intact && version > 1) return ClipCondition::Damaged;
    offsets.version = static_cast<std::uint8_t>(version);
    const std::uint32_t count = Next32(table);
    if (!table.Holds(count, 8)) return table.Condition();
    offsets.runs.reserve(count);
    std::uint64_t samples = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t run = Next32(table);
        offsets.runs.push_back({run, Next32(table)});
        // The 64-bit sum cannot wrap, as fewer than 2^32 runs each add less than 2^32.
        samples += run;
    }
    if (table.Condition() != ClipCondition::Intact) return table.Condition();
    return samples == sampleCount ? ClipCondition::Intact : ClipCondition::Damaged;
}

// For example, entries of 3 samples from chunk 1 and 2 samples from chunk 3, with 4 chunks, hold
// (3 - 1) * 3 = 6 and (5 - 3) * 2 = 4 samples, so only a sample count of 10 is Intact.
ClipCondition CheckChunkRuns(const std::vector<ChunkRun>& runs, std::uint64_t chunkCount, std::uint64_t sampleCount) {
    if (runs.empty()) return chunkCount == 0 && sampleCount == 0 ? ClipCondition::Intact : ClipCondition::Damaged;
    if (runs.front().firstChunk != 1) return ClipCondition::Damaged;
    std::uint64_t held = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::uint64_t first = runs[r].firstChunk;
        // The last entry has no successor and reaches to the last chunk, so its end is one past
        // it.
        const std::uint64_t next = r + 1 < runs.size() ? runs[r + 1].firstChunk : chunkCount + 1;
        if (first > chunkCount || next <= first || runs[r].samplesPerChunk == 0) return ClipCondition::Damaged;
        // Below 2^64: at most 2^32 chunks of at most 2^32 samples.
        const std::uint64_t samples = (next - first) * runs[r].samplesPerChunk;
        // `held` never exceeds `sampleCount`, so the subtraction cannot wrap, nor can the sum
        // below.
        if (samples > sampleCount - held) return ClipCondition::Damaged;
        held += samples;
    }
    return held == sampleCount ? ClipCondition::Intact : ClipCondition::Damaged;
}

SampleTablesRead ReadSampleTables(const ReadAt& readAt, std::uint64_t fileSize, const SampleTableBoxes& boxes) {
    return ReadTables([&](const Box& box) { return BoxFields(readAt, fileSize, box); }, boxes);
}

SampleTablesRead ReadSampleTables(ClipBytes& bytes, const SampleTableBoxes& boxes) {
    return ReadTables([&](const Box& box) { return BoxFields(bytes, box); }, boxes);
}

ClipCondition ReadTrackTableSamples(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd,
                                    std::vector<ClipSample>& samples) {
    // Starts as the track itself, so that each turn of the loop goes one level deeper from the box
    // found before.
    BoxHeaderRead stbl{ClipCondition::Intact, trak};
    for (const FourCC& type : {FourCC{'m', 'd', 'i', 'a'}, FourCC{'m', 'i', 'n', 'f'}, FourCC{'s', 't', 'b', 'l'}}) {
        stbl = FindChild(bytes, stbl.box, type, movieEnd);
        if (stbl.condition != ClipCondition::Intact) return stbl.condition;
    }
    SampleTableBoxes boxes;
    for (const auto& [type, box] :
         {std::pair{FourCC{'s', 't', 't', 's'}, &boxes.times}, std::pair{FourCC{'s', 't', 's', 'z'}, &boxes.sizes},
          std::pair{FourCC{'s', 't', 's', 'c'}, &boxes.chunks}}) {
        const BoxHeaderRead read = FindChild(bytes, stbl.box, type, movieEnd);
        if (read.condition != ClipCondition::Intact) return read.condition;
        *box = read.box;
    }
    BoxHeaderRead offsets = FindChild(bytes, stbl.box, {'s', 't', 'c', 'o'}, movieEnd);
    // Damaged is taken as "no such box", and the 64-bit table is tried in its place. An Unreadable
    // result is not retried and is returned below.
    if (offsets.condition == ClipCondition::Damaged) {
        offsets = FindChild(bytes, stbl.box, {'c', 'o', '6', '4'}, movieEnd);
        boxes.largeOffsets = true;
    }
    if (offsets.condition != ClipCondition::Intact) return offsets.condition;
    boxes.offsets = offsets.box;
    const SampleTablesRead tables = ReadSampleTables(bytes, boxes);
    if (tables.condition != ClipCondition::Intact) return tables.condition;
    return TableSamples(tables.entries, samples);
}

SampleTablesRead ReadSampleTables(std::string_view file, const SampleTableBoxes& boxes) {
    const ReadAt readAt = [file](std::uint64_t offset, std::span<unsigned char> buffer) {
        // The offset is compared first, so that the subtraction cannot wrap; a range past the end
        // copies nothing and fails the read.
        if (offset > file.size() || buffer.size() > file.size() - offset) return false;
        std::memcpy(buffer.data(), file.data() + offset, buffer.size());
        return true;
    };
    return ReadSampleTables(readAt, file.size(), boxes);
}

} // namespace orvalen
