#pragma once
// The order in which a cut clip's pictures are shown, read from their own
// slices: the picture order count of H.264 and H.265, derived from each
// first slice's header (read only as far as the count) and the parameter
// sets of the reference's configuration record ("avcC", "hvcC"). The cut
// data holds the pictures in decoding order; with B-frames they are shown
// in another.
#include "RecoveryReference.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace orvalen {

// Why the order of a coding's pictures is not read.
enum class PictureOrderRefusal {
    None,
    NoParameterSets, // no SPS or PPS in the record that reads
    // pic_order_cnt_type 1: the counts follow from a cycle of offsets in
    // the SPS and the frame numbers, which no camera's encoder writes;
    // not read rather than read untried.
    OrderCountType1,
};

// What the slices' order counts need from the parameter sets, by their ids.
struct OrderSequenceSet {
    int orderType = 0;      // H.264 pic_order_cnt_type: 0 or 2; H.265 always 0
    int frameNumBits = 0;   // H.264 log2_max_frame_num
    int orderLsbBits = 0;   // log2_max_pic_order_cnt_lsb
    bool frameMbsOnly = true;      // H.264: no field pictures nor MBAFF
    bool separateColourPlane = false;
};
struct OrderPictureSet {
    int sequenceSet = 0;
    bool bottomFieldOrder = false; // H.264 bottom_field_pic_order_in_frame_present_flag
    bool outputFlagPresent = false; // H.265
    int extraSliceHeaderBits = 0;   // H.265
};

struct PictureOrderCoding {
    VideoCoding coding = VideoCoding::H264;
    PictureOrderRefusal refusal = PictureOrderRefusal::NoParameterSets;
    std::map<int, OrderSequenceSet> sequenceSets;
    std::map<int, OrderPictureSet> pictureSets;
    // Every SPS says pic_order_cnt_type 2: pictures are shown in decoding order.
    bool decodingOrder = false;
};

// The parameter sets of a configuration record's contents (after its box
// header).
PictureOrderCoding ReadPictureOrderCoding(VideoCoding coding, std::string_view record);

// A picture's order count, and whether it begins a new run of counts (an
// IDR picture, an H.265 IRAP picture that starts the data or a BLA).
struct PictureCount {
    std::int64_t count = 0;
    bool restart = false;
};

// The order counts of pictures handed in decoding order, the most
// significant part carried from one to the next as the standards derive
// it.
class PictureOrderCounter {
public:
    explicit PictureOrderCounter(const PictureOrderCoding& coding) : coding_(coding) {}

    // The count of the next picture from its first slice (the NAL unit
    // without its length field); none when its header does not read (a
    // field picture, an unknown parameter set, too few bytes).
    std::optional<PictureCount> Next(std::string_view slice);

private:
    std::optional<PictureCount> NextH264(std::string_view slice);
    std::optional<PictureCount> NextH265(std::string_view slice);

    const PictureOrderCoding& coding_;
    bool first_ = true;
    std::int64_t decoded_ = 0; // pictures so far, for pictures shown in decoding order
    std::int64_t previousMsb_ = 0;
    std::int64_t previousLsb_ = 0;
};

// The step between the counts of pictures shown one after the other: the
// greatest common divisor of their differences within each run (x264
// counts frames by 2, x265 by 1); 1 when no two differ.
std::int64_t OrderCountStep(const std::vector<PictureCount>& counts);

// Each picture's place in the order shown, in frames from the first: its
// run's first place (the pictures of the runs before it) plus its count's
// distance from the run's smallest count in steps. None when two pictures
// would be shown at one place, or a count is off the step.
std::optional<std::vector<std::uint64_t>> PresentationPlaces(const std::vector<PictureCount>& counts,
                                                             std::int64_t step);

} // namespace orvalen
