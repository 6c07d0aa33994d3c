/*
 * Gives an H.264 IDR slice a new idr_pic_id. The parameter sets go through H264ParameterSets::Add
 * first, because a slice header can be read only with the PPS it names and the SPS which that PPS
 * names. ReadIdrSliceHeader walks the header and notes where the id and the header end, in bits.
 * WithIdrPicId then puts the slice together again around the new id, moving the data after it by
 * different rules for CABAC and CAVLC.
 */
#include "H264IdrSlices.h"

#include "BitReader.h"
#include "NalBytes.h"

#include <algorithm>

namespace orvalen {

bool H264ParameterSets::Add(std::string_view nal) {
    if (nal.empty()) return false;
    const int type = static_cast<unsigned char>(nal[0]) & 0x1F;
    if (type != 7 && type != 8) return true;
    // Skips the NAL header byte and takes at most 512 bytes. A unit of the header byte alone gives
    // an empty string here, not an exception.
    const std::string rbsp = NalToRbsp(nal.substr(1, 512));
    BitReader bits(rbsp);
    if (type == 7) {
        const H264SequenceRead read = ReadH264SequenceFields(rbsp);
        if (!read.whole) return false;
        sequences_[read.fields.id] = read.fields;
        return true;
    }
    const auto id = bits.ReadUnsignedExpGolomb();
    H264PictureSet set;
    set.sequenceSet = static_cast<int>(bits.ReadUnsignedExpGolomb());
    set.cabac = bits.Read(1) != 0;
    set.bottomFieldOrder = bits.Read(1) != 0;
    // The value is one less than the number of groups, so 0 means a single group. With more, a
    // slice group map would follow here and the reads below would take its bits for their own
    // fields.
    if (bits.ReadUnsignedExpGolomb() != 0) return false; // num_slice_groups_minus1
    bits.ReadUnsignedExpGolomb();                        // num_ref_idx_l0_default_active_minus1
    bits.ReadUnsignedExpGolomb();                        // num_ref_idx_l1_default_active_minus1
    bits.Read(3);                                        // weighted_pred_flag, weighted_bipred_idc
    bits.ReadSignedExpGolomb();                          // pic_init_qp_minus26
    bits.ReadSignedExpGolomb();                          // pic_init_qs_minus26
    bits.ReadSignedExpGolomb();                          // chroma_qp_index_offset
    set.deblockingControl = bits.Read(1) != 0;
    bits.Read(1); // constrained_intra_pred_flag
    set.redundantPictureCount = bits.Read(1) != 0;
    // One check after all the reads is enough, since nothing is stored before it. 255 and 31 are
    // the highest PPS and SPS ids in the standard. Whether the SPS is known is asked only when a
    // slice is read, so a PPS may be added before its SPS.
    if (bits.Exhausted() || id > 255 || set.sequenceSet > 31) return false;
    pictures_[id] = set;
    return true;
}

// The pointer leads into the map: it stays valid as other sets are added, but a later PPS of the
// same id changes what it points to.
const H264PictureSet* H264ParameterSets::Picture(std::uint32_t id) const {
    const auto found = pictures_.find(id);
    return found == pictures_.end() ? nullptr : &found->second;
}

const H264SequenceSet* H264ParameterSets::Sequence(std::uint32_t id) const {
    const auto found = sequences_.find(id);
    return found == sequences_.end() ? nullptr : &found->second;
}

std::optional<IdrSliceHeader> ReadIdrSliceHeader(std::string_view rbsp, const H264ParameterSets& sets) {
    if (rbsp.empty() || (static_cast<unsigned char>(rbsp[0]) & 0x1F) != 5) return std::nullopt;
    // These two bits are nal_ref_idc; only when they are not zero does the header carry the
    // marking flags read further down.
    const bool reference = (static_cast<unsigned char>(rbsp[0]) & 0x60) != 0;
    BitReader bits(rbsp);
    bits.Skip(8);
    bits.ReadUnsignedExpGolomb(); // first_mb_in_slice
    // Types 5 to 9 mean the same as 0 to 4, so 7 counts as 2 (I) and 9 as 4 (SI).
    const auto sliceType = bits.ReadUnsignedExpGolomb() % 5;
    // An IDR picture holds only I (2) and SI (4) slices.
    if (sliceType != 2 && sliceType != 4) return std::nullopt;
    const H264PictureSet* picture = sets.Picture(bits.ReadUnsignedExpGolomb());
    if (picture == nullptr) return std::nullopt;
    const H264SequenceSet* sequence = sets.Sequence(static_cast<std::uint32_t>(picture->sequenceSet));
    if (sequence == nullptr) return std::nullopt;
    if (sequence->separateColourPlane) bits.Read(2); // colour_plane_id
    bits.Read(sequence->frameNumBits);               // frame_num
    bool field = false;
    if (!sequence->frameMbsOnly) {
        field = bits.Read(1) != 0;
        if (field) bits.Read(1); // bottom_field_flag
    }
    IdrSliceHeader header;
    header.cabac = picture->cabac;
    header.idStart = bits.Position();
    header.idrPicId = bits.ReadUnsignedExpGolomb();
    header.idEnd = bits.Position();
    // Order type 2 sends no fields here, so it takes neither branch. The second delta is for the
    // bottom field of a whole frame, hence the test of `field`.
    if (sequence->orderType == 0) {
        bits.Read(sequence->orderLsbBits); // pic_order_cnt_lsb
        if (picture->bottomFieldOrder && !field) bits.ReadSignedExpGolomb();
    } else if (sequence->orderType == 1 && !sequence->deltaOrderAlwaysZero) {
        bits.ReadSignedExpGolomb(); // delta_pic_order_cnt[0]
        if (picture->bottomFieldOrder && !field) bits.ReadSignedExpGolomb();
    }
    if (picture->redundantPictureCount) bits.ReadUnsignedExpGolomb();
    // An I or SI slice: no reference lists, their changes or weights.
    if (reference) bits.Read(2); // no_output_of_prior_pics_flag, long_term_reference_flag
    bits.ReadSignedExpGolomb();  // slice_qp_delta
    if (sliceType == 4) bits.ReadSignedExpGolomb(); // slice_qs_delta
    // A value of 1 turns the deblocking filter off, and the two offsets are then absent.
    if (picture->deblockingControl && bits.ReadUnsignedExpGolomb() != 1) {
        bits.ReadSignedExpGolomb(); // slice_alpha_c0_offset_div2
        bits.ReadSignedExpGolomb(); // slice_beta_offset_div2
    }
    if (bits.Exhausted()) return std::nullopt;
    header.end = bits.Position();
    return header;
}

std::optional<std::string> WithIdrPicId(std::string_view nal, const H264ParameterSets& sets, std::uint32_t id) {
    const std::string rbsp = NalToRbsp(nal);
    const std::optional<IdrSliceHeader> header = ReadIdrSliceHeader(rbsp, sets);
    if (!header) return std::nullopt;
    // Bits count from the highest of each byte, so bit 0 is the 0x80 of the first byte.
    const auto bit = [&rbsp](std::uint64_t at) { return (static_cast<unsigned char>(rbsp[at / 8]) >> (7 - at % 8)) & 1; };
    BitWriter out;
    out.CopyBits(rbsp, 0, header->idStart);
    out.UnsignedExpGolomb(id);
    if (header->cabac) {
        // CABAC data starts at a byte: the header, ones up to the byte's
        // end, then the data, which moves by whole bytes only.
        const std::uint64_t data = (header->end + 7) / 8 * 8;
        // With the header's end at bit 37 the data starts at bit 40, and bits 37 to 39 must be
        // ones. A zero there means that this is not the header's true end.
        for (std::uint64_t at = header->end; at < data; ++at)
            if (bit(at) == 0) return std::nullopt;
        out.CopyBits(rbsp, header->idEnd, header->end - header->idEnd);
        // The padding is made anew for the new length: if the id goes from 0 (one bit) to 1 (three
        // bits), a header that ended at bit 37 ends at 39 and needs one filler bit, not three.
        while (!out.Aligned())
            out.Bits(1, 1);
        out.Bytes(std::string_view(rbsp).substr(data / 8));
    } else {
        // CAVLC data follows the header bit for bit up to the stop bit,
        // after which zeros fill the last byte.
        std::uint64_t stop = rbsp.size() * 8;
        while (stop > header->end && bit(stop - 1) == 0)
            --stop;
        // The search ends just past the last one bit. If that is not beyond the header, the slice
        // has no stop bit.
        if (stop <= header->end) return std::nullopt;
        // Steps back onto the stop bit, so that the copy leaves it out and it is written afresh
        // before the zeros.
        --stop;
        out.CopyBits(rbsp, header->idEnd, stop - header->idEnd);
        out.Bits(1, 1);
        while (!out.Aligned())
            out.Bits(0, 1);
    }
    return RbspToNal(out.Take());
}

} // namespace orvalen
