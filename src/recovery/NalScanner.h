#pragma once
// The walk over length-prefixed H.264 and H.265 NAL units that finds where
// each picture of a cut clip's data begins and ends, from the NAL unit
// types and the first-slice flag of the slice headers.
#include "RecoveryReference.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalen {

struct FoundPicture {
    std::uint64_t offset = 0; // of its first NAL unit's length field, in the scanned bytes
    std::uint64_t size = 0;
    bool key = false;              // an IDR (H.264) or IRAP (H.265) picture
    std::uint64_t prefixTypes = 0; // a bit for each NAL unit type before its first slice
    bool afterSlice = false;       // units (slices or others) follow its first slice
    // Its first slice's NAL unit, after the length field, in the scanned
    // bytes: its header tells the order in which the picture is shown.
    std::uint64_t sliceOffset = 0;
    std::uint64_t sliceSize = 0;
};

// Why the walk found no further picture.
enum class ScanStop {
    EndOfData,    // the data ended just after a NAL unit
    PartFrame,    // a NAL unit, or its length field, runs past the data's end
    UnknownBytes, // the bytes there are no NAL unit of the coding
    // Set by the plan, not the walk: after a sound chunk whose size no
    // byte tells, no place that the reference's sample sizes allow starts
    // the next picture chunk.
    NoPictureAfterSound,
};

// Holds a view of the data, which must outlive it.
class NalScanner {
public:
    NalScanner(std::string_view data, std::uint64_t position, VideoCoding coding, int lengthSize,
               PictureShape shape = {})
        : data_(data), position_(position), coding_(coding), lengthSize_(lengthSize), shape_(shape) {}

    // The next whole picture from the position on, which then moves past
    // it; none when no picture is whole before the walk stops (Stop()).
    // A picture ends where a NAL unit starts the next one or the walk
    // stops after one of its slices: a picture whose slices are cut at a
    // slice boundary therefore counts as whole.
    std::optional<FoundPicture> NextPicture();

    std::uint64_t Position() const { return position_; }
    void MoveTo(std::uint64_t position) { position_ = position; }
    ScanStop Stop() const { return stop_; }

private:
    std::string_view data_;
    std::uint64_t position_;
    VideoCoding coding_;
    int lengthSize_;
    PictureShape shape_;
    ScanStop stop_ = ScanStop::EndOfData;
};

} // namespace orvalen
