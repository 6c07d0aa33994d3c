#pragma once
// Key frames taken out of a stream and put one after the other, as a
// decoder must see them to give each its own picture: H.264 IDR pictures
// whose idr_pic_id repeats the one before get another; H.265 CRA
// pictures, whose order counts and leading pictures were meant for the
// stream around them, become BLA pictures, which start afresh as an IDR
// does. Parameter sets in the sample entry or in band (avc3, hev1) are
// read as they come. Pure: samples in, samples out.
#include "H264IdrSlices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvalen {

enum class KeyFrameCodec { H264, H265 };

// Why a video's time-lapse cannot be made.
enum class TimelapseRefusal {
    None,
    NoIndex,       // the video's index does not read as a movie the program writes
    NoKeyFrames,   // its picture track has none
    UnknownCoding, // no avc1, avc3, hvc1 or hev1 sample entry with its record
    NotIdr,        // an H.264 key frame that is no IDR picture (a recovery point)
    NotIrap,       // an H.265 key frame that is no random access picture
    Unreadable,    // a sample's NAL units or a slice header do not read
};

// The coding of a video's sample descriptions (the whole "stsd" box):
// its codec, the size of the length before each NAL unit, and for H.264
// the parameter sets of its record.
struct KeyFrameCoding {
    KeyFrameCodec codec = KeyFrameCodec::H264;
    int lengthSize = 4;
    H264ParameterSets parameterSets;
};
std::optional<KeyFrameCoding> ReadKeyFrameCoding(std::string_view descriptions);

struct KeyFrameBytes {
    TimelapseRefusal refusal = TimelapseRefusal::None;
    // The sample's new bytes; none when it stays as it is.
    std::optional<std::string> rewritten;
};

// Each key frame of the time-lapse, in the order it is shown.
class KeyFramePictures {
public:
    explicit KeyFramePictures(KeyFrameCoding coding) : coding_(std::move(coding)) {}

    KeyFrameBytes Next(std::string_view sample);

private:
    KeyFrameBytes NextH264(std::string_view sample);
    KeyFrameBytes NextH265(std::string_view sample);

    KeyFrameCoding coding_;
    std::optional<std::uint32_t> previousId_; // the idr_pic_id of the picture before
};

} // namespace orvalen
