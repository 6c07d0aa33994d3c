#pragma once
// What an intact clip of a camera tells about the data of the same camera's
// clip that a power loss cut before its "moov" box was written: how its
// pictures are coded and timed, and how the camera lays picture and sound
// chunks one after the other.
#include "PictureShape.h"
#include "StreamFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

enum class VideoCoding { H264, H265 };

// Sound whose samples all have one size can be found in the cut data by
// the reference's chunk layout alone; other sound (AAC) is read frame by
// frame, each frame's length from its own syntax.
enum class ReferenceSound { None, FixedSize, VariableSize };

// One chunk of the reference, in the order of the file.
struct ReferenceChunk {
    bool sound = false;
    std::uint32_t samples = 0;
    std::uint64_t bytes = 0; // up to the next chunk, or the end of the "mdat" box
};

// The boxes of a reference's track that a rebuilt clip reuses whole, with
// its durations and track number set anew.
struct ReferenceTrackBoxes {
    std::string trackHeader;     // "tkhd"
    std::string mediaHeader;     // "mdhd"
    std::string handler;         // "hdlr"
    std::string mediaInfoHeader; // "vmhd" or "smhd"
    std::string dataInfo;        // "dinf"
};

struct RecoveryReference {
    VideoCoding coding = VideoCoding::H264;
    FourCC videoEntry{};   // "avc1", "avc3", "hvc1" or "hev1"
    int nalLengthSize = 4; // bytes before each NAL unit, from the avcC/hvcC record
    std::uint32_t videoTimeScale = 0;
    std::uint32_t frameDuration = 0;      // of the first "stts" entry
    std::string videoDescriptions;        // the whole "stsd" box, for the new "moov" box
    std::uint64_t videoDuration = 0;      // of "mdhd", in the video time scale
    std::uint32_t videoSampleSizeMax = 0; // the largest picture
    // How the camera makes its pictures, from the reference's own.
    PictureShape pictureShape;
    // The pictures have presentation times of their own ("ctts"): B-frames,
    // shown in the order their slices' order counts tell.
    bool compositionOffsets = false;
    std::string videoConfiguration; // the avcC/hvcC record's contents, with the parameter sets
    // With composition offsets: the step between the order counts of
    // pictures shown one after the other, from the reference's own
    // pictures; 0 when their counts do not give each picture a place of
    // its own, one after the other, as the clip shows them.
    std::int64_t orderCountStep = 0;
    // The media time of the one edit of the track's edit list ("elst"),
    // in the track's time scale: the reference's presentation starts
    // there (the composition offset of its first picture shown; the AAC
    // encoder's priming frame). None without a list of one edit.
    std::optional<std::uint64_t> videoMediaTime;
    std::string fileType;    // the whole "ftyp" box
    std::string movieHeader; // the whole "mvhd" box
    ReferenceTrackBoxes videoBoxes;

    ReferenceSound sound = ReferenceSound::None;
    FourCC soundEntry{};
    std::uint32_t soundTimeScale = 0;
    std::uint32_t soundSampleSize = 0;     // of "stsz", when fixed
    std::uint32_t soundSampleDuration = 0; // of the first "stts" entry
    std::string soundDescriptions;         // the whole "stsd" box
    ReferenceTrackBoxes soundBoxes;
    std::optional<std::uint64_t> soundMediaTime;

    // Both tracks' chunks by their place in the file, when there is sound
    // of fixed-size samples or samples of sizes of their own (AAC).
    std::vector<ReferenceChunk> layout;
};

// The reference that an intact clip gives, or none when it has no "moov"
// box, no H.264 or H.265 video track with its configuration record, a
// frame duration or time scale of 0, no "ftyp" or "mvhd" box, or tables
// that do not fit their boxes.
std::optional<RecoveryReference> ReadRecoveryReference(std::string_view referenceClip);

} // namespace orvalen
