#include "NalScanner.h"

#include "Mp4Boxes.h"

#include <algorithm>

namespace orvalen {
namespace {

// What a NAL unit is to the walk over pictures.
enum class NalRole {
    Unknown,      // no NAL unit type the camera's coding writes
    Slice,        // a slice of a picture
    Prefix,       // parameter sets, prefix SEI, delimiters: they open an access unit
    Continuation, // suffix SEI, filler, end of sequence or stream: they stay with the picture
};

struct NalUnit {
    NalRole role = NalRole::Unknown;
    bool firstSlice = false;
    bool key = false;
    int type = 0;
};

// nal_unit_type 1 and 5 are slices, 5 of an IDR picture; 6 to 9 (SEI,
// SPS, PPS, access unit delimiter) come before the first slice; 10 to 12
// (end of sequence, end of stream, filler) after it. Data partitions (2
// to 4) and the extensions are not written by the cameras' encoders.
// first_mb_in_slice is the first ue(v) after the 1-byte header, and a
// value of 0 is the single bit 1.
NalUnit ReadH264Nal(const unsigned char* nal, std::uint64_t size) {
    if ((nal[0] & 0x80) != 0) return {};
    const int type = nal[0] & 0x1F;
    if (type == 1 || type == 5) {
        if (size < 2) return {};
        return {NalRole::Slice, (nal[1] & 0x80) != 0, type == 5, type};
    }
    if (type >= 6 && type <= 9) return {NalRole::Prefix, false, false, type};
    if (type >= 10 && type <= 12) return {NalRole::Continuation, false, false, type};
    return {};
}

// The 2-byte header: forbidden_zero_bit, 6 bits of type, 6 of layer id
// (0: the cameras write one layer) and temporal_id_plus1, never 0. Types
// 0 to 9 and 16 to 21 are slices, 16 to 21 of IRAP pictures;
// first_slice_segment_in_pic_flag is the first bit after the header. 32
// to 35 (VPS, SPS, PPS, delimiter) and 39 (prefix SEI) open an access
// unit; 36 to 38 and 40 (end of sequence, of bitstream, filler, suffix
// SEI) stay with the picture. The reserved types are unknown.
NalUnit ReadH265Nal(const unsigned char* nal, std::uint64_t size) {
    if (size < 2 || (nal[0] & 0x80) != 0) return {};
    const int type = (nal[0] >> 1) & 0x3F;
    const int layer = ((nal[0] & 1) << 5) | (nal[1] >> 3);
    if (layer != 0 || (nal[1] & 0x07) == 0) return {};
    if (type <= 9 || (type >= 16 && type <= 21)) {
        if (size < 3) return {};
        return {NalRole::Slice, (nal[2] & 0x80) != 0, type >= 16, type};
    }
    if ((type >= 32 && type <= 35) || type == 39) return {NalRole::Prefix, false, false, type};
    if ((type >= 36 && type <= 38) || type == 40) return {NalRole::Continuation, false, false, type};
    return {};
}

} // namespace

std::optional<FoundPicture> NalScanner::NextPicture() {
    const auto end = static_cast<std::uint64_t>(data_.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
    FoundPicture picture{position_};
    bool hasSlice = false;
    // A picture is whole once the walk reaches what is not part of it.
    const auto finish = [&](ScanStop stop) -> std::optional<FoundPicture> {
        stop_ = stop;
        if (!hasSlice) return std::nullopt;
        const auto allowed = picture.key ? shape_.keyPrefixTypes : shape_.otherPrefixTypes;
        if ((picture.prefixTypes & ~allowed) != 0) {
            // Not a picture as the camera makes them.
            stop_ = ScanStop::UnknownBytes;
            position_ = picture.offset;
            return std::nullopt;
        }
        picture.size = position_ - picture.offset;
        return picture;
    };
    for (;;) {
        if (position_ == end) return finish(ScanStop::EndOfData);
        if (end - position_ < static_cast<std::uint64_t>(lengthSize_)) return finish(ScanStop::PartFrame);
        const std::uint64_t size = ReadBigEndian(bytes + position_, lengthSize_);
        const std::uint64_t nalStart = position_ + lengthSize_;
        if (size == 0) return finish(ScanStop::UnknownBytes);
        // The header must be in the data to tell a cut unit from bytes
        // that are no NAL unit at all.
        if (nalStart >= end) return finish(ScanStop::PartFrame);
        const auto available = std::min(size, end - nalStart);
        const NalUnit nal = coding_ == VideoCoding::H264 ? ReadH264Nal(bytes + nalStart, available)
                                                         : ReadH265Nal(bytes + nalStart, available);
        if (nal.role == NalRole::Unknown) {
            // Too few bytes to read its header whole: a cut, if it is one.
            const auto headerSize = coding_ == VideoCoding::H264 ? 2u : 3u;
            if (size > end - nalStart && available < headerSize) return finish(ScanStop::PartFrame);
            return finish(ScanStop::UnknownBytes);
        }
        const bool opensPicture = nal.role == NalRole::Prefix || (nal.role == NalRole::Slice && nal.firstSlice);
        if (hasSlice && opensPicture) return finish(ScanStop::EndOfData);
        if (hasSlice && shape_.oneSlice) return finish(ScanStop::UnknownBytes);
        if (!hasSlice && nal.role == NalRole::Slice && !nal.firstSlice) return finish(ScanStop::UnknownBytes);
        if (!hasSlice && nal.role == NalRole::Continuation) return finish(ScanStop::UnknownBytes);
        if (size > end - nalStart) return finish(ScanStop::PartFrame);
        if (hasSlice) picture.afterSlice = true;
        if (nal.role == NalRole::Prefix) picture.prefixTypes |= std::uint64_t{1} << nal.type;
        if (nal.role == NalRole::Slice && !hasSlice) {
            picture.sliceOffset = nalStart;
            picture.sliceSize = size;
        }
        if (nal.role == NalRole::Slice) {
            hasSlice = true;
            picture.key = nal.key;
        }
        position_ = nalStart + size;
    }
}

} // namespace orvalen
