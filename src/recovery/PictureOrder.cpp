#include "PictureOrder.h"

#include "BitReader.h"
#include "H264SequenceFields.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

namespace orvalen {
namespace {

// The RBSP of a NAL unit, up to `most` bytes of it: the emulation
// prevention byte of every 00 00 03 taken out. The NAL unit header stays.
std::string Rbsp(std::string_view nal, std::size_t most) {
    std::string rbsp;
    int zeros = 0;
    for (std::size_t i = 0; i < nal.size() && rbsp.size() < most; ++i) {
        const auto byte = static_cast<unsigned char>(nal[i]);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(static_cast<char>(byte));
    }
    return rbsp;
}

// A slice header, as far as the order count, fits well in this; ue(v)
// fields are at most 63 bits.
constexpr std::size_t kSliceHeaderBytes = 96;

// seq_parameter_set_rbsp up to frame_mbs_only_flag.
std::optional<PictureOrderRefusal> ReadH264Sps(std::string_view rbsp, PictureOrderCoding& coding) {
    const H264SequenceRead read = ReadH264SequenceFields(rbsp.substr(std::min<std::size_t>(1, rbsp.size())));
    // Type 1 is refused as what it is, however the rest reads.
    if (read.fields.orderType == 1) return PictureOrderRefusal::OrderCountType1;
    if (!read.whole) return std::nullopt;
    OrderSequenceSet set;
    set.orderType = read.fields.orderType;
    set.frameNumBits = read.fields.frameNumBits;
    set.orderLsbBits = read.fields.orderLsbBits;
    set.frameMbsOnly = read.fields.frameMbsOnly;
    set.separateColourPlane = read.fields.separateColourPlane;
    coding.sequenceSets[static_cast<int>(read.fields.id)] = set;
    return PictureOrderRefusal::None;
}

bool ReadH264Pps(std::string_view rbsp, PictureOrderCoding& coding) {
    BitReader bits(rbsp.substr(1));
    const auto id = static_cast<int>(bits.ReadUnsignedExpGolomb());
    OrderPictureSet set;
    set.sequenceSet = static_cast<int>(bits.ReadUnsignedExpGolomb());
    bits.Read(1); // entropy_coding_mode_flag
    set.bottomFieldOrder = bits.Read(1) != 0;
    if (bits.Exhausted() || id > 255) return false;
    coding.pictureSets[id] = set;
    return true;
}

// profile_tier_level(1, maxSubLayersMinus1): the general profile (88 bits)
// and level (8), the sub-layers' flags, then what they say is present.
void SkipProfileTierLevel(BitReader& bits, int maxSubLayersMinus1) {
    bits.Skip(96);
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profile[i] = bits.Read(1) != 0;
        level[i] = bits.Read(1) != 0;
    }
    if (maxSubLayersMinus1 > 0) bits.Skip(2 * (8 - maxSubLayersMinus1));
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (profile[i]) bits.Skip(88);
        if (level[i]) bits.Skip(8);
    }
}

// seq_parameter_set_rbsp up to log2_max_pic_order_cnt_lsb_minus4.
bool ReadH265Sps(std::string_view rbsp, PictureOrderCoding& coding) {
    BitReader bits(rbsp.substr(std::min<std::size_t>(2, rbsp.size())));
    bits.Read(4); // sps_video_parameter_set_id
    const auto maxSubLayersMinus1 = static_cast<int>(bits.Read(3));
    bits.Read(1); // sps_temporal_id_nesting_flag
    if (maxSubLayersMinus1 > 6) return false;
    SkipProfileTierLevel(bits, maxSubLayersMinus1);
    const auto id = static_cast<int>(bits.ReadUnsignedExpGolomb());
    OrderSequenceSet set;
    if (bits.ReadUnsignedExpGolomb() == 3) set.separateColourPlane = bits.Read(1) != 0;
    bits.ReadUnsignedExpGolomb(); // pic_width_in_luma_samples
    bits.ReadUnsignedExpGolomb(); // pic_height_in_luma_samples
    if (bits.Read(1) != 0) {      // conformance_window_flag
        for (int i = 0; i < 4; ++i)
            bits.ReadUnsignedExpGolomb();
    }
    bits.ReadUnsignedExpGolomb(); // bit_depth_luma_minus8
    bits.ReadUnsignedExpGolomb(); // bit_depth_chroma_minus8
    set.orderLsbBits = static_cast<int>(bits.ReadUnsignedExpGolomb()) + 4;
    if (bits.Exhausted() || id > 15 || set.orderLsbBits > 16) return false;
    coding.sequenceSets[id] = set;
    return true;
}

bool ReadH265Pps(std::string_view rbsp, PictureOrderCoding& coding) {
    BitReader bits(rbsp.substr(std::min<std::size_t>(2, rbsp.size())));
    const auto id = static_cast<int>(bits.ReadUnsignedExpGolomb());
    OrderPictureSet set;
    set.sequenceSet = static_cast<int>(bits.ReadUnsignedExpGolomb());
    bits.Read(1); // dependent_slice_segments_enabled_flag
    set.outputFlagPresent = bits.Read(1) != 0;
    set.extraSliceHeaderBits = static_cast<int>(bits.Read(3));
    if (bits.Exhausted() || id > 63) return false;
    coding.pictureSets[id] = set;
    return true;
}

// The parameter sets a record lists, each with its 16-bit length.
struct RecordUnits {
    std::vector<std::string_view> sequenceSets;
    std::vector<std::string_view> pictureSets;
    bool whole = true;
};

// avcC: 5 bytes, the count of SPS in the low 5 bits of the sixth, the SPS,
// then a byte's count of PPS and the PPS.
RecordUnits AvcRecordUnits(std::string_view record) {
    RecordUnits units;
    std::size_t at = 5;
    const auto take = [&](std::vector<std::string_view>& into, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (record.size() < at + 2) return false;
            const std::size_t size = (static_cast<unsigned char>(record[at]) << 8) | static_cast<unsigned char>(record[at + 1]);
            if (record.size() - at - 2 < size) return false;
            into.push_back(record.substr(at + 2, size));
            at += 2 + size;
        }
        return true;
    };
    if (record.size() < 6) return {{}, {}, false};
    const std::size_t sequenceCount = static_cast<unsigned char>(record[at++]) & 0x1F;
    if (!take(units.sequenceSets, sequenceCount) || record.size() <= at) return {{}, {}, false};
    const std::size_t pictureCount = static_cast<unsigned char>(record[at++]);
    units.whole = take(units.pictureSets, pictureCount);
    return units;
}

// hvcC: 22 bytes, a count of arrays, each of one NAL unit type with a
// 16-bit count of units.
RecordUnits HevcRecordUnits(std::string_view record) {
    RecordUnits units;
    if (record.size() < 23) return {{}, {}, false};
    const std::size_t arrays = static_cast<unsigned char>(record[22]);
    std::size_t at = 23;
    for (std::size_t a = 0; a < arrays; ++a) {
        if (record.size() < at + 3) return {{}, {}, false};
        const int type = static_cast<unsigned char>(record[at]) & 0x3F;
        const std::size_t count = (static_cast<unsigned char>(record[at + 1]) << 8) | static_cast<unsigned char>(record[at + 2]);
        at += 3;
        for (std::size_t i = 0; i < count; ++i) {
            if (record.size() < at + 2) return {{}, {}, false};
            const std::size_t size = (static_cast<unsigned char>(record[at]) << 8) | static_cast<unsigned char>(record[at + 1]);
            if (record.size() - at - 2 < size) return {{}, {}, false};
            const auto unit = record.substr(at + 2, size);
            if (type == 33) units.sequenceSets.push_back(unit);
            if (type == 34) units.pictureSets.push_back(unit);
            at += 2 + size;
        }
    }
    return units;
}

// The order count's most significant part, carried over from the previous
// picture's as both standards derive it: a wrap of the least significant
// part by more than half its range moves it by the range.
std::int64_t OrderMsb(std::int64_t lsb, std::int64_t previousLsb, std::int64_t previousMsb, int lsbBits) {
    const std::int64_t range = std::int64_t{1} << lsbBits;
    if (lsb < previousLsb && previousLsb - lsb >= range / 2) return previousMsb + range;
    if (lsb > previousLsb && lsb - previousLsb > range / 2) return previousMsb - range;
    return previousMsb;
}

} // namespace

PictureOrderCoding ReadPictureOrderCoding(VideoCoding coding, std::string_view record) {
    PictureOrderCoding result;
    result.coding = coding;
    const auto units = coding == VideoCoding::H264 ? AvcRecordUnits(record) : HevcRecordUnits(record);
    if (!units.whole) return result;
    bool allDecodingOrder = true;
    for (const auto unit : units.sequenceSets) {
        const auto rbsp = Rbsp(unit, unit.size());
        if (coding == VideoCoding::H264) {
            const auto read = ReadH264Sps(rbsp, result);
            if (read == PictureOrderRefusal::OrderCountType1) {
                result.refusal = *read;
                return result;
            }
        } else {
            ReadH265Sps(rbsp, result);
        }
    }
    for (const auto unit : units.pictureSets) {
        const auto rbsp = Rbsp(unit, unit.size());
        if (coding == VideoCoding::H264)
            ReadH264Pps(rbsp, result);
        else
            ReadH265Pps(rbsp, result);
    }
    if (result.sequenceSets.empty() || result.pictureSets.empty()) return result;
    for (const auto& [id, set] : result.sequenceSets)
        allDecodingOrder = allDecodingOrder && set.orderType == 2;
    result.decodingOrder = allDecodingOrder;
    result.refusal = PictureOrderRefusal::None;
    return result;
}

std::optional<PictureCount> PictureOrderCounter::Next(std::string_view slice) {
    if (coding_.refusal != PictureOrderRefusal::None) return std::nullopt;
    auto count = coding_.coding == VideoCoding::H264 ? NextH264(slice) : NextH265(slice);
    if (count) {
        first_ = false;
        ++decoded_;
    }
    return count;
}

// slice_header up to delta_pic_order_cnt_bottom.
std::optional<PictureCount> PictureOrderCounter::NextH264(std::string_view slice) {
    const auto rbsp = Rbsp(slice, kSliceHeaderBytes);
    if (rbsp.size() < 2) return std::nullopt;
    const auto header = static_cast<unsigned char>(rbsp[0]);
    const bool idr = (header & 0x1F) == 5;
    const bool reference = (header & 0x60) != 0; // nal_ref_idc
    BitReader bits(std::string_view(rbsp).substr(1));
    bits.ReadUnsignedExpGolomb(); // first_mb_in_slice
    bits.ReadUnsignedExpGolomb(); // slice_type
    const auto pictureSet = coding_.pictureSets.find(static_cast<int>(bits.ReadUnsignedExpGolomb()));
    if (pictureSet == coding_.pictureSets.end()) return std::nullopt;
    const auto sequenceSet = coding_.sequenceSets.find(pictureSet->second.sequenceSet);
    if (sequenceSet == coding_.sequenceSets.end()) return std::nullopt;
    const auto& sps = sequenceSet->second;
    if (sps.orderType == 2) {
        // Shown in decoding order: no count to read.
        if (idr) decoded_ = 0;
        return PictureCount{decoded_, idr || first_};
    }
    if (sps.separateColourPlane) bits.Read(2); // colour_plane_id
    bits.Read(sps.frameNumBits);               // frame_num
    if (!sps.frameMbsOnly && bits.Read(1) != 0) {
        // A field picture: a sample of two such pictures is no frame the
        // walk over pictures takes apart.
        return std::nullopt;
    }
    if (idr) bits.ReadUnsignedExpGolomb(); // idr_pic_id
    const std::int64_t lsb = bits.Read(sps.orderLsbBits);
    std::int64_t bottomDelta = 0;
    if (pictureSet->second.bottomFieldOrder) bottomDelta = bits.ReadSignedExpGolomb();
    if (bits.Exhausted()) return std::nullopt;
    if (idr) {
        previousMsb_ = 0;
        previousLsb_ = 0;
    }
    const auto msb = OrderMsb(lsb, previousLsb_, previousMsb_, sps.orderLsbBits);
    const auto top = msb + lsb;
    if (reference) {
        previousMsb_ = msb;
        previousLsb_ = lsb;
    }
    return PictureCount{std::min(top, top + bottomDelta), idr || first_};
}

// slice_segment_header up to slice_pic_order_cnt_lsb.
std::optional<PictureCount> PictureOrderCounter::NextH265(std::string_view slice) {
    const auto rbsp = Rbsp(slice, kSliceHeaderBytes);
    if (rbsp.size() < 3) return std::nullopt;
    const int type = (static_cast<unsigned char>(rbsp[0]) >> 1) & 0x3F;
    const int temporalId = (static_cast<unsigned char>(rbsp[1]) & 0x07) - 1;
    const bool irap = type >= 16 && type <= 23;
    const bool idr = type == 19 || type == 20;
    const bool bla = type >= 16 && type <= 18;
    BitReader bits(std::string_view(rbsp).substr(2));
    if (bits.Read(1) == 0) return std::nullopt; // first_slice_segment_in_pic_flag
    if (irap) bits.Read(1);                     // no_output_of_prior_pics_flag
    const auto pictureSet = coding_.pictureSets.find(static_cast<int>(bits.ReadUnsignedExpGolomb()));
    if (pictureSet == coding_.pictureSets.end()) return std::nullopt;
    const auto sequenceSet = coding_.sequenceSets.find(pictureSet->second.sequenceSet);
    if (sequenceSet == coding_.sequenceSets.end()) return std::nullopt;
    const auto& sps = sequenceSet->second;
    bits.Skip(pictureSet->second.extraSliceHeaderBits); // slice_reserved_flag
    bits.ReadUnsignedExpGolomb();                       // slice_type
    if (pictureSet->second.outputFlagPresent) bits.Read(1); // pic_output_flag
    if (sps.separateColourPlane) bits.Read(2);          // colour_plane_id
    const std::int64_t lsb = idr ? 0 : bits.Read(sps.orderLsbBits);
    if (bits.Exhausted()) return std::nullopt;
    // An IRAP picture that starts the data, an IDR or a BLA picture begins
    // the counts anew (NoRaslOutputFlag): its most significant part is 0.
    const bool restart = irap && (first_ || idr || bla);
    const auto msb = restart ? 0 : OrderMsb(lsb, previousLsb_, previousMsb_, sps.orderLsbBits);
    const auto count = msb + lsb;
    // The next picture's counts carry on from the last one of temporal
    // layer 0 that is no RADL, RASL or sub-layer non-reference picture.
    const bool subLayerNonReference = type <= 14 && type % 2 == 0;
    const bool leading = type >= 6 && type <= 9;
    if (temporalId == 0 && !subLayerNonReference && !leading) {
        const std::int64_t range = std::int64_t{1} << sps.orderLsbBits;
        previousLsb_ = ((count % range) + range) % range;
        previousMsb_ = count - previousLsb_;
    }
    return PictureCount{count, restart};
}

std::int64_t OrderCountStep(const std::vector<PictureCount>& counts) {
    std::int64_t step = 0;
    std::int64_t runFirst = 0;
    for (const auto& picture : counts) {
        if (picture.restart)
            runFirst = picture.count;
        else
            step = std::gcd(step, picture.count - runFirst);
    }
    return step == 0 ? 1 : step;
}

std::optional<std::vector<std::uint64_t>> PresentationPlaces(const std::vector<PictureCount>& counts,
                                                             std::int64_t step) {
    std::vector<std::uint64_t> places(counts.size());
    std::uint64_t runPlace = 0; // the first place of the current run
    std::uint64_t nextRun = 0;  // the place after the last one taken
    std::size_t begin = 0;
    while (begin < counts.size()) {
        auto end = begin + 1;
        while (end < counts.size() && !counts[end].restart)
            ++end;
        std::int64_t smallest = counts[begin].count;
        for (auto i = begin; i < end; ++i)
            smallest = std::min(smallest, counts[i].count);
        runPlace = nextRun;
        std::set<std::uint64_t> taken;
        for (auto i = begin; i < end; ++i) {
            const auto distance = counts[i].count - smallest;
            if (distance % step != 0) return std::nullopt;
            places[i] = runPlace + static_cast<std::uint64_t>(distance / step);
            if (!taken.insert(places[i]).second) return std::nullopt;
            nextRun = std::max(nextRun, places[i] + 1);
        }
        begin = end;
    }
    return places;
}

} // namespace orvalen
