/*
 * Copies four sample tables of one track out of the file into vectors. Each reader takes a
 * BoxFields of its own and walks it from the start of its box, field after field, so the order of
 * the reads is the layout of the table. Failures are not checked field by field: they stay in the
 * BoxFields, whose condition each reader returns at its end. The overload for a clip in memory
 * wraps the bytes in a ReadAt and runs the same path.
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
    // A count that the box cannot hold becomes 0, so nothing is reserved or looped over for it,
    // and Holds leaves the failure in the condition: with 12 bytes left and entries of 8, a count
    // of 2 fails.
    return table.Holds(count, entrySize) ? count : 0;
}

ClipCondition ReadTimes(BoxFields table, std::vector<TimeRun>& runs) {
    const std::uint32_t count = EntryCount(table, 8);
    runs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t samples = Next32(table);
        runs.push_back({samples, Next32(table)});
    }
    return table.Condition();
}

ClipCondition ReadSizes(BoxFields table, SampleTableEntries& entries) {
    table.Next(4); // version and flags
    entries.sampleSize = Next32(table);
    entries.sampleCount = Next32(table);
    // A size other than 0 holds for every sample: sampleSizes then stays empty, and sampleCount is
    // not measured against the box.
    if (entries.sampleSize != 0 || !table.Holds(entries.sampleCount, 4)) return table.Condition();
    entries.sampleSizes.reserve(entries.sampleCount);
    for (std::uint32_t i = 0; i < entries.sampleCount; ++i)
        entries.sampleSizes.push_back(Next32(table));
    return table.Condition();
}

ClipCondition ReadChunkRuns(BoxFields table, std::vector<ChunkRun>& runs) {
    const std::uint32_t count = EntryCount(table, 12);
    runs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t first = Next32(table);
        runs.push_back({first, Next32(table)});
        table.Next(4); // sample description index
    }
    return table.Condition();
}

ClipCondition ReadChunkOffsets(BoxFields table, bool large, std::vector<std::uint64_t>& offsets) {
    const std::size_t size = large ? 8 : 4;
    const std::uint32_t count = EntryCount(table, size);
    offsets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        offsets.push_back(table.Next(size));
    return table.Condition();
}

} // namespace

SampleTablesRead ReadSampleTables(const ReadAt& readAt, std::uint64_t fileSize, const SampleTableBoxes& boxes) {
    SampleTablesRead read{ClipCondition::Intact, {}};
    SampleTableEntries& entries = read.entries;
    const auto whole = [&read] { return read.condition == ClipCondition::Intact; };
    // A table is read only when those before it were: the first one that
    // fails gives the condition, and nothing after it is read.
    const auto fields = [&](const Box& box) { return BoxFields(readAt, fileSize, box); };
    read.condition = ReadTimes(fields(boxes.times), entries.times);
    if (whole()) read.condition = ReadSizes(fields(boxes.sizes), entries);
    if (whole()) read.condition = ReadChunkRuns(fields(boxes.chunks), entries.chunkRuns);
    if (whole()) read.condition = ReadChunkOffsets(fields(boxes.offsets), boxes.largeOffsets, entries.chunkOffsets);
    // Drops the tables read before the failure, so that no caller gets a partial set.
    if (!whole()) entries = {};
    return read;
}

SampleTablesRead ReadSampleTables(std::string_view file, const SampleTableBoxes& boxes) {
    const ReadAt readAt = [file](std::uint64_t offset, std::span<unsigned char> buffer) {
        // The offset is compared first, so the subtraction cannot wrap, as adding offset and
        // length could.
        if (offset > file.size() || buffer.size() > file.size() - offset) return false;
        std::memcpy(buffer.data(), file.data() + offset, buffer.size());
        return true;
    };
    return ReadSampleTables(readAt, file.size(), boxes);
}

} // namespace orvalen
