#pragma once
// The walk over MP4 boxes held in memory, for the recovery, which reads a
// reference clip and a cut clip whole: the new clip needs the reference's
// "moov" box whole anyway, and a cut clip's data is copied from memory.
// Box headers are read by the room's one walker (ReadBoxHeader, over
// the bytes in memory), and a box's fields by its readers (Mp4Fields).
#include "Mp4Boxes.h"
#include "Mp4Fields.h"
#include "SampleTableEntries.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace orvalen {

struct MemoryBox {
    std::string_view type;
    std::string_view whole;   // header and contents
    std::string_view content; // after the header
};

// The `count` bytes at `offset` as a big-endian number, or none when they
// do not lie inside `bytes`.
std::optional<std::uint64_t> Field(std::string_view bytes, std::size_t offset, int count);

// The boxes that tile `bytes`, as many as fit; a box of size 0 runs to
// their end.
std::vector<MemoryBox> Boxes(std::string_view bytes);

// The same when they tile `bytes` whole, as the boxes of a "moov" box
// must for the check; none when one does not fit.
std::optional<std::vector<MemoryBox>> TilingBoxes(std::string_view bytes);

std::optional<MemoryBox> Child(std::string_view bytes, std::string_view type);

// The box at the end of a path of types, each inside the one before.
std::optional<MemoryBox> Descend(std::string_view bytes, std::initializer_list<std::string_view> path);

// The time scale and duration of an "mdhd" box, as the check reads them;
// none when the box is too short for them.
std::optional<MediaHeader> ReadMediaHeader(const MemoryBox& box);

// The edits of an "elst" box; none when the box is too short for the
// entries it counts.
std::optional<std::vector<Edit>> ReadEditList(const MemoryBox& box);

// The handler type of an "hdlr" box; none when the box is too short.
std::optional<FourCC> ReadHandlerType(const MemoryBox& box);

// The entries of "stss" and "ctts" (ReadSyncSamples, ReadCompositionRuns).
ClipCondition ReadSyncSamples(const MemoryBox& box, std::uint64_t sampleCount, std::vector<std::uint32_t>& samples);
ClipCondition ReadCompositionRuns(const MemoryBox& box, std::uint64_t sampleCount, CompositionOffsets& offsets);

// The entries of an "stsd" box: how many it counts, and the first, whole;
// none when the box is too short for its count or its first entry.
struct SampleDescriptions {
    std::uint32_t count = 0;
    MemoryBox first;
};
std::optional<SampleDescriptions> ReadSampleDescriptions(const MemoryBox& box);

// The box of that type among those after a visual sample entry's fields
// ("avcC", "hvcC", "pasp", ...); none when the entry is too short for its
// fields or has no such box.
std::optional<MemoryBox> VisualEntryBox(const MemoryBox& entry, std::string_view type);

// The length of the NAL units' length prefixes, 1 to 4 bytes, that an
// "avcC" record's contents (or with `hevc` an "hvcC" record's) state;
// none when the record is too short.
std::optional<int> ReadNalLengthSize(std::string_view record, bool hevc);

// The box as the walks over a reader see it, by its place in `file`, whose
// bytes hold it.
Box PlacedBox(std::string_view file, const MemoryBox& box);

} // namespace orvalen
