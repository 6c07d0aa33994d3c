#pragma once
// What a clip's streams are, as its MP4 sample descriptions state them: two
// clips whose formats differ cannot be joined by stream copy into one video
// that is what its header says.
#include <array>
#include <cstdint>
#include <vector>

namespace orvalen {

// An MP4 four-character code, such as "vide" or "avc1".
using FourCC = std::array<char, 4>;

struct TrackFormat {
    FourCC handler{}; // "vide", "soun" or another kind of track
    FourCC codec{};   // of the first sample description: "avc1", "hvc1", "hev1", "mp4a", ...
    // Of a "vide" track; 0 for the others.
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Of a "soun" track, as its sample description states them; 0 for the
    // others.
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    // Of an H.265 track ("hvc1", "hev1"): a 64-bit hash (FNV-1a) of the
    // parameter sets (VPS, SPS, PPS NAL units) of its decoder configuration
    // ("hvcC"); 0 for every other track and for an H.265 entry without one.
    // The concat demuxer keeps the first clip's configuration for the whole
    // video, and such clips carry their parameter sets there alone, so a
    // clip whose sets differ decodes wrong after the first. A hash keeps the
    // format small and quick to compare at a hundred thousand clips; two
    // different configurations share one with a chance of 2^-64. H.264
    // needs none: the concat demuxer puts each clip's SPS and PPS in band.
    std::uint64_t parameterSets = 0;

    friend bool operator==(const TrackFormat&, const TrackFormat&) = default;
};

// The tracks of a clip, in the order of its "moov" box.
struct StreamFormat {
    std::vector<TrackFormat> tracks;

    friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

} // namespace orvalen
