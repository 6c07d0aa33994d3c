#pragma once
// What an intact clip of a camera tells about the data of the same camera's
// clip that a power loss cut before its "moov" box was written: how its
// pictures are coded and timed, and how the camera lays picture and sound
// chunks one after the other.
#include "StreamFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

enum class VideoCoding { H264, H265 };

// Sound whose samples all have one size can be found in the cut data by
// the reference's chunk layout alone; other sound (AAC) carries no length
// that the data would tell.
enum class ReferenceSound { None, FixedSize, VariableSize };

// One chunk of the reference, in the order of the file.
struct ReferenceChunk {
    bool sound = false;
    std::uint32_t samples = 0;
    std::uint64_t bytes = 0; // up to the next chunk, or the end of the "mdat" box
};

struct RecoveryReference {
    VideoCoding coding = VideoCoding::H264;
    FourCC videoEntry{};   // "avc1", "avc3", "hvc1" or "hev1"
    int nalLengthSize = 4; // bytes before each NAL unit, from the avcC/hvcC record
    std::uint32_t videoTimeScale = 0;
    std::uint32_t frameDuration = 0; // of the first "stts" entry
    std::string videoDescriptions;   // the whole "stsd" box, for the new "moov" box

    ReferenceSound sound = ReferenceSound::None;
    FourCC soundEntry{};
    std::uint32_t soundTimeScale = 0;
    std::uint32_t soundSampleSize = 0;     // of "stsz", when fixed
    std::uint32_t soundSampleDuration = 0; // of the first "stts" entry
    std::string soundDescriptions;         // the whole "stsd" box

    // Both tracks' chunks by their place in the file; empty unless the
    // sound has a fixed size, as only then does the cut data follow it.
    std::vector<ReferenceChunk> layout;
};

// The reference that an intact clip gives, or none when it has no "moov"
// box, no H.264 or H.265 video track with its configuration record, a
// frame duration or time scale of 0, or tables that do not fit their boxes.
std::optional<RecoveryReference> ReadRecoveryReference(std::string_view referenceClip);

} // namespace orvalen
