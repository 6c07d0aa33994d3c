/*
 * Turns a finished clip's own box tables into expected values for the rebuild tests. One walk over
 * the sample tables serves both the sample list and the chunk list, with offsets counted from the
 * clip's first byte. Those offsets can therefore be compared directly with a cut position, which
 * is how the whole samples before a cut are counted. Presentation times come from a separate walk,
 * in the same decoding order. Both walks dereference the table boxes unchecked, so they need a
 * complete clip, not a cut one.
 */
#include "RebuildCases.h"

#include "MemoryBoxes.h"

namespace orvalen {

const std::vector<CodingPair>& CodingPairs() {
    // The trailing true makes the decode test match pictures by searching forward instead of index
    // by index; entries without it default to false.
    static const std::vector<CodingPair> pairs{
        {"h264-aac", "h264", "aac"}, {"h264-alaw", "h264", "pcm_alaw"}, {"h264-none", "h264", ""},
        {"h265-aac", "hevc", "aac"}, {"h265-alaw", "hevc", "pcm_alaw"}, {"h265-none", "hevc", ""},
        {"h264-b3-aac", "h264", "aac", true}, {"h264-b2-alaw", "h264", "pcm_alaw", true},
        {"h264-b1-none", "h264", "", true}, {"h265-b4-aac", "hevc", "aac", true},
        {"h265-b4-none", "hevc", "", true}, {"h264-vo", "h264", "aac"},
    };
    return pairs;
}

namespace {

std::vector<TableSample> Samples(std::string_view clip, std::string_view handler, bool whole) {
    const auto movie = Child(clip, "moov");
    if (!movie) return {};
    for (const auto& trak : Boxes(movie->content)) {
        if (trak.type != "trak") continue;
        const auto hdlr = Descend(trak.content, {"mdia", "hdlr"});
        // The handler type follows four bytes of version and flags and four reserved bytes.
        if (!hdlr || hdlr->content.substr(8, 4) != handler) continue;
        const auto stbl = Descend(trak.content, {"mdia", "minf", "stbl"});
        const auto stsz = Child(stbl->content, "stsz")->content;
        const auto stsc = Child(stbl->content, "stsc")->content;
        auto stco = Child(stbl->content, "stco");
        // "stco" holds 32-bit chunk offsets and "co64" 64-bit ones; the width also sets the stride
        // between entries.
        const int offsetSize = stco ? 4 : 8;
        if (!stco) stco = Child(stbl->content, "co64");
        const auto fixedSize = *Field(stsz, 4, 4);
        const auto count = *Field(stsz, 8, 4);
        const auto chunks = *Field(stco->content, 4, 4);
        const auto entries = *Field(stsc, 4, 4);
        std::vector<TableSample> samples;
        // Runs on across chunks, because "stsz" numbers samples over the whole track.
        std::uint64_t sample = 0;
        for (std::uint64_t chunk = 1; chunk <= chunks; ++chunk) {
            std::uint64_t perChunk = 0;
            // Each entry holds from its first chunk until the next entry's, so the last match
            // wins: with entries (1, 3) and (4, 1), chunk 2 has 3 samples and chunk 4 has 1.
            for (std::uint64_t e = 0; e < entries; ++e)
                if (*Field(stsc, 8 + e * 12, 4) <= chunk) perChunk = *Field(stsc, 12 + e * 12, 4);
            auto offset = *Field(stco->content, 8 + (chunk - 1) * offsetSize, offsetSize);
            const auto start = offset;
            for (std::uint64_t i = 0; i < perChunk && sample < count; ++i, ++sample) {
                // A nonzero common size means "stsz" has no size per sample to read.
                const auto size = fixedSize != 0 ? fixedSize : *Field(stsz, 12 + sample * 4, 4);
                if (!whole) samples.push_back({offset, size});
                offset += size;
            }
            if (whole) samples.push_back({start, offset - start});
        }
        return samples;
    }
    return {};
}

} // namespace

std::vector<TableSample> TrackSamples(std::string_view clip, std::string_view handler) {
    return Samples(clip, handler, false);
}

std::vector<TableSample> TrackChunks(std::string_view clip, std::string_view handler) {
    return Samples(clip, handler, true);
}

DataBox FirstDataBox(std::string_view clip) {
    for (const auto& box : Boxes(clip))
        if (box.type == "mdat") {
            // The box is a view into the clip, so the pointer difference is its file offset.
            const auto offset = static_cast<std::uint64_t>(box.whole.data() - clip.data());
            return {offset, offset + box.whole.size()};
        }
    return {0, 0};
}

std::string CutAt(std::string_view clip, std::uint64_t cut) {
    std::string bytes(clip.substr(0, cut));
    const auto data = FirstDataBox(clip);
    // The box is located in the uncut clip, and the cut must lie beyond its header: replace throws
    // if the offset is past the end of the shortened bytes.
    bytes.replace(data.offset, 4, std::string(4, '\0'));
    return bytes;
}

std::size_t WholeBefore(const std::vector<TableSample>& samples, std::uint64_t cut) {
    std::size_t whole = 0;
    // Counts the leading run only, so offsets must ascend. A sample ending exactly at the cut is
    // whole: {100, 50} counts for a cut at 150, not at 149.
    while (whole < samples.size() && samples[whole].offset + samples[whole].size <= cut)
        ++whole;
    return whole;
}

} // namespace orvalen

namespace orvalen {

std::vector<std::int64_t> PresentationTimes(std::string_view clip) {
    const auto movie = Child(clip, "moov");
    if (!movie) return {};
    for (const auto& trak : Boxes(movie->content)) {
        if (trak.type != "trak") continue;
        const auto hdlr = Descend(trak.content, {"mdia", "hdlr"});
        if (!hdlr || hdlr->content.substr(8, 4) != "vide") continue;
        const auto stbl = Descend(trak.content, {"mdia", "minf", "stbl"});
        std::vector<std::int64_t> times;
        const auto stts = Child(stbl->content, "stts")->content;
        std::int64_t time = 0;
        // Each entry is a run of equal durations: 3 pictures of 512 give 0, 512 and 1024.
        for (std::uint64_t e = 0; e < *Field(stts, 4, 4); ++e) {
            for (std::uint64_t i = 0; i < *Field(stts, 8 + e * 8, 4); ++i) {
                times.push_back(time);
                time += static_cast<std::int64_t>(*Field(stts, 12 + e * 8, 4));
            }
        }
        if (const auto ctts = Child(stbl->content, "ctts")) {
            std::size_t sample = 0;
            for (std::uint64_t e = 0; e < *Field(ctts->content, 4, 4); ++e)
                for (std::uint64_t i = 0; i < *Field(ctts->content, 8 + e * 8, 4) && sample < times.size(); ++i)
                    times[sample++] += static_cast<std::int32_t>(*Field(ctts->content, 12 + e * 8, 4));
        }
        if (const auto elst = Descend(trak.content, {"edts", "elst"})) {
            const auto version = *Field(elst->content, 0, 1);
            // The media time follows the entry count and the edit's duration, which is 4 bytes
            // wide in version 0 and 8 in version 1, as is the time itself.
            const auto mediaTime = static_cast<std::int64_t>(*Field(elst->content, version == 1 ? 16 : 12, version == 1 ? 8 : 4));
            for (auto& t : times)
                t -= mediaTime;
        }
        return times;
    }
    return {};
}

} // namespace orvalen
