#pragma once
// The fields of an H.264 sequence parameter set that reading a slice
// header needs, read in one place for the rebuild's picture order and the
// time-lapse's rewriting of IDR slices; each judges them by its own rules.
#include <cstdint>
#include <string_view>

namespace orvalen {

struct H264SequenceFields {
    std::uint32_t id = 0;
    bool separateColourPlane = false;
    int frameNumBits = 0;              // log2_max_frame_num
    int orderType = 0;                 // pic_order_cnt_type
    int orderLsbBits = 0;              // log2_max_pic_order_cnt_lsb, of type 0
    bool deltaOrderAlwaysZero = false; // delta_pic_order_always_zero_flag, of type 1
    bool frameMbsOnly = true;          // frame_mbs_only_flag
};

// seq_parameter_set_rbsp after its NAL unit header byte, up to
// frame_mbs_only_flag: the fields as far as they were read, and whether
// they all were and state only what the syntax allows (an id up to 31, a
// type up to 2, at most 16 bits of frame number and order count, a cycle
// of at most 255 offsets).
struct H264SequenceRead {
    H264SequenceFields fields;
    bool whole = false;
};
H264SequenceRead ReadH264SequenceFields(std::string_view rbsp);

} // namespace orvalen
