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

    friend bool operator==(const TrackFormat&, const TrackFormat&) = default;
};

// The tracks of a clip, in the order of its "moov" box.
struct StreamFormat {
    std::vector<TrackFormat> tracks;

    friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

} // namespace orvalen
