/*
 * Walks a sequence parameter set in bit order, because where each field starts depends on the
 * lengths of those before it, and keeps the few that slice headers need. One BitReader goes
 * through the whole parse and is lent to SkipScalingList for the lists to step over. Its exhausted
 * mark is never cleared, so one check at the end covers all the reads.
 */
#include "H264SequenceFields.h"

#include "BitReader.h"

#include <algorithm>
#include <iterator>

namespace orvalen {
namespace {

// The profiles whose SPS carry chroma_format_idc and the bit depths.
bool HighProfile(std::uint32_t profile) {
    constexpr std::uint32_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

void SkipScalingList(BitReader& bits, int size) {
    std::int32_t last = 8, next = 8;
    for (int j = 0; j < size && !bits.Exhausted(); ++j) {
        // Once next is 0 the remaining entries repeat last and take no bits. From last 8, a delta
        // of -8 gives (8 - 8 + 256) % 256 = 0.
        if (next != 0) next = (last + bits.ReadSignedExpGolomb() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

} // namespace

H264SequenceRead ReadH264SequenceFields(std::string_view rbsp) {
    BitReader bits(rbsp);
    H264SequenceRead read;
    H264SequenceFields& set = read.fields;
    const auto profile = bits.Read(8);
    bits.Read(16); // constraint flags, level_idc
    set.id = bits.ReadUnsignedExpGolomb();
    if (HighProfile(profile)) {
        const auto chroma = bits.ReadUnsignedExpGolomb();
        if (chroma == 3) set.separateColourPlane = bits.Read(1) != 0;
        bits.ReadUnsignedExpGolomb(); // bit_depth_luma_minus8
        bits.ReadUnsignedExpGolomb(); // bit_depth_chroma_minus8
        bits.Read(1);                 // qpprime_y_zero_transform_bypass_flag
        if (bits.Read(1) != 0) {      // seq_scaling_matrix_present_flag
            for (int i = 0; i < (chroma != 3 ? 8 : 12); ++i)
                if (bits.Read(1) != 0) SkipScalingList(bits, i < 6 ? 16 : 64);
        }
    }
    // Coded as the width less 4, so a code of 0 means 4 bits.
    set.frameNumBits = static_cast<int>(bits.ReadUnsignedExpGolomb()) + 4;
    set.orderType = static_cast<int>(bits.ReadUnsignedExpGolomb());
    if (set.orderType == 0) {
        set.orderLsbBits = static_cast<int>(bits.ReadUnsignedExpGolomb()) + 4;
    } else if (set.orderType == 1) {
        set.deltaOrderAlwaysZero = bits.Read(1) != 0;
        bits.ReadSignedExpGolomb(); // offset_for_non_ref_pic
        bits.ReadSignedExpGolomb(); // offset_for_top_to_bottom_field
        const auto cycle = bits.ReadUnsignedExpGolomb();
        // Leaves whole false, and bounds the loop below, which does not itself stop when the bits
        // run out.
        if (cycle > 255) return read;
        for (std::uint32_t i = 0; i < cycle; ++i)
            bits.ReadSignedExpGolomb();
    }
    bits.ReadUnsignedExpGolomb(); // max_num_ref_frames
    bits.Read(1);                 // gaps_in_frame_num_value_allowed_flag
    bits.ReadUnsignedExpGolomb(); // pic_width_in_mbs_minus1
    bits.ReadUnsignedExpGolomb(); // pic_height_in_map_units_minus1
    set.frameMbsOnly = bits.Read(1) != 0;
    // For types 1 and 2 orderLsbBits is still 0 and passes its limit.
    read.whole = !bits.Exhausted() && set.id <= 31 && set.orderType <= 2 && set.frameNumBits <= 16 &&
                 set.orderLsbBits <= 16;
    return read;
}

} // namespace orvalen
