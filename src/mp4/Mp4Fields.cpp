/*
 * Decodes the fields of single MP4 boxes, in stored order, from a BoxFields cursor that each read
 * moves on. Unused fields are still skipped by their exact size, or those after them would be
 * misread. The readers return no error of their own; a caller can ask the cursor's Condition
 * afterwards, as MemoryBoxes does. In fragments, the defaults from ReadTrackExtends pass through
 * DefaultsOf to ReadRunSample.
 */
#include "Mp4Fields.h"

namespace orvalen {
namespace {

// Marks an unknown length in the 32-bit field alone; a version 1 field needs 64 one bits, so there
// this value is a real duration.
constexpr std::uint64_t kUnknownDuration32 = 0xFFFFFFFF;

// The flags of "tfhd": which of its optional fields follow the track id.
constexpr std::uint32_t kBaseDataOffsetPresent = 0x000001;
constexpr std::uint32_t kDescriptionIndexPresent = 0x000002;
constexpr std::uint32_t kDefaultDurationPresent = 0x000008;
constexpr std::uint32_t kDefaultSizePresent = 0x000010;
constexpr std::uint32_t kDefaultFlagsPresent = 0x000020;
constexpr std::uint32_t kDefaultBaseIsMoof = 0x020000;

// The flags of "trun": which fields it has, and which each sample has.
constexpr std::uint32_t kDataOffsetPresent = 0x000001;
constexpr std::uint32_t kFirstFlagsPresent = 0x000004;
constexpr std::uint32_t kDurationPresent = 0x000100;
constexpr std::uint32_t kSizePresent = 0x000200;
constexpr std::uint32_t kFlagsPresent = 0x000400;
constexpr std::uint32_t kCompositionOffsetPresent = 0x000800;

std::uint32_t Next32(BoxFields& fields) { return static_cast<std::uint32_t>(fields.Next(4)); }

} // namespace

MediaHeader ReadMediaHeader(BoxFields& fields) {
    const bool wide = fields.Next(1) == 1;
    fields.Skip(3); // flags
    // The creation and modification times come first, 64-bit in version 1.
    fields.Skip(wide ? 16 : 8);
    MediaHeader header;
    header.timeScale = Next32(fields);
    header.duration = fields.Next(wide ? 8 : 4);
    header.durationKnown = header.duration != (wide ? ~std::uint64_t{0} : kUnknownDuration32);
    return header;
}

// A movie header begins with the same fields in the same order, so one reader serves both.
MediaHeader ReadMovieHeader(BoxFields& fields) { return ReadMediaHeader(fields); }

std::uint64_t ReadMovieExtendsDuration(BoxFields& fields) {
    const bool wide = fields.Next(1) == 1;
    fields.Skip(3);
    return fields.Next(wide ? 8 : 4);
}

std::vector<Edit> ReadEditList(BoxFields& fields) {
    const std::uint64_t version = fields.Next(1);
    fields.Skip(3);
    const std::uint64_t count = fields.Next(4);
    std::vector<Edit> edits;
    // Versions 0 and 1 are decoded; a later one gives an empty list.
    if (version > 1) return edits;
    const std::size_t size = version == 1 ? 8 : 4;
    // An entry is two times of `size` bytes and a 4-byte rate: 12 bytes in version 0, 20 in
    // version 1. Testing the whole list first keeps an overlarge count from driving the loop.
    if (!fields.Holds(count, 2 * size + 4)) return edits;
    for (std::uint64_t i = 0; i < count; ++i) {
        Edit edit;
        edit.duration = fields.Next(size);
        const std::uint64_t mediaTime = fields.Next(size);
        // A signed field: -1 marks an empty edit, and no edit of a clip's
        // media starts before it.
        if ((mediaTime >> (8 * size - 1)) == 0) edit.mediaTime = mediaTime;
        edit.rate = Next32(fields);
        edits.push_back(edit);
    }
    return edits;
}

std::uint32_t ReadTrackId(BoxFields& fields) {
    const bool wide = fields.Next(1) == 1;
    fields.Skip(3);
    fields.Skip(wide ? 16 : 8);
    return Next32(fields);
}

FourCC ReadHandlerType(BoxFields& fields) {
    fields.Skip(8); // version, flags and pre_defined
    // The four letters arrive as one big-endian number, the first on top: 0x76696465 gives "vide".
    const auto type = static_cast<std::uint32_t>(fields.Next(4));
    return {static_cast<char>(type >> 24), static_cast<char>(type >> 16 & 0xFF), static_cast<char>(type >> 8 & 0xFF),
            static_cast<char>(type & 0xFF)};
}

TrackExtends ReadTrackExtends(BoxFields& fields) {
    fields.Skip(4); // version and flags
    TrackExtends extends;
    extends.trackId = Next32(fields);
    fields.Skip(4); // default sample description index
    extends.defaults.duration = Next32(fields);
    extends.defaults.size = Next32(fields);
    extends.defaults.flags = Next32(fields);
    return extends;
}

FragmentHeader ReadFragmentHeader(BoxFields& fields) {
    // The mask drops the version byte and leaves the 24 flag bits.
    const std::uint32_t flags = Next32(fields) & 0xFFFFFF;
    FragmentHeader header;
    header.trackId = Next32(fields);
    if (flags & kBaseDataOffsetPresent) header.baseDataOffset = fields.Next(8);
    if (flags & kDescriptionIndexPresent) fields.Skip(4);
    if (flags & kDefaultDurationPresent) header.defaultDuration = Next32(fields);
    if (flags & kDefaultSizePresent) header.defaultSize = Next32(fields);
    if (flags & kDefaultFlagsPresent) fields.Skip(4);
    header.defaultBaseIsMoof = (flags & kDefaultBaseIsMoof) != 0;
    return header;
}

SampleDefaults DefaultsOf(const FragmentHeader& header, const SampleDefaults& track) {
    // Presence decides, not value: a duration or size of 0 stated by the fragment still replaces
    // the track's.
    return {header.defaultDuration.value_or(track.duration), header.defaultSize.value_or(track.size), track.flags};
}

std::uint64_t ReadDecodeTime(BoxFields& fields) {
    const bool wide = fields.Next(1) == 1;
    fields.Skip(3);
    return fields.Next(wide ? 8 : 4);
}

RunHeader ReadRunHeader(BoxFields& fields) {
    RunHeader run;
    run.flags = Next32(fields) & 0xFFFFFF;
    run.sampleCount = Next32(fields);
    // The offset is signed: 0xFFFFFFF8 becomes -8.
    if (run.flags & kDataOffsetPresent) run.dataOffset = static_cast<std::int32_t>(Next32(fields));
    if (run.flags & kFirstFlagsPresent) fields.Skip(4);
    // Each field present adds 4 bytes to a sample's entry: flags 0x000301 mean one data offset for
    // the run, then duration and size per sample, 8 bytes. With none of the four, samples take no
    // bytes and the count stays as stated.
    for (const std::uint32_t field : {kDurationPresent, kSizePresent, kFlagsPresent, kCompositionOffsetPresent})
        if (run.flags & field) run.sampleFieldsSize += 4;
    // The entries must fit in the box before a walk runs through them.
    if (run.sampleFieldsSize > 0 && !fields.Holds(run.sampleCount, run.sampleFieldsSize)) run.sampleCount = 0;
    return run;
}

// Call it once per sample, in order, on the cursor that ReadRunHeader left: each call moves on by
// run.sampleFieldsSize bytes, to the next entry.
RunSample ReadRunSample(BoxFields& fields, const RunHeader& run, const SampleDefaults& defaults) {
    RunSample sample{defaults.duration, defaults.size};
    if (run.flags & kDurationPresent) sample.duration = Next32(fields);
    if (run.flags & kSizePresent) sample.size = Next32(fields);
    if (run.flags & kFlagsPresent) fields.Skip(4);
    if (run.flags & kCompositionOffsetPresent) fields.Skip(4);
    return sample;
}

} // namespace orvalen
