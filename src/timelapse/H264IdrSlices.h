#pragma once
// The idr_pic_id of H.264 IDR slices, read and written anew: two IDR
// pictures in a row must differ in it, or a decoder may take them for one
// picture, and key frames picked out of a stream often follow ones of the
// same id. The slice header is read to its end (an IDR slice is an I or SI
// slice, whose header is short), since a new id may be longer or shorter
// than the old one and the bits after it move.
#include "H264SequenceFields.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// What an IDR slice's header needs of its SPS.
using H264SequenceSet = H264SequenceFields;

struct H264PictureSet {
    int sequenceSet = 0;
    bool cabac = false; // entropy_coding_mode_flag
    bool bottomFieldOrder = false;
    bool redundantPictureCount = false;
    bool deblockingControl = false;
};

// The SPS and PPS seen so far, by their ids; a later one of an id replaces
// the earlier, as for a decoder.
class H264ParameterSets {
public:
    // A NAL unit (its header byte first); SPS and PPS are kept, others
    // passed over. False when an SPS or PPS does not read, or uses slice
    // groups, whose IDR headers this does not rewrite.
    bool Add(std::string_view nal);
    const H264PictureSet* Picture(std::uint32_t id) const;
    const H264SequenceSet* Sequence(std::uint32_t id) const;

private:
    std::map<std::uint32_t, H264SequenceSet> sequences_;
    std::map<std::uint32_t, H264PictureSet> pictures_;
};

// Where an IDR slice's header lies in its RBSP, in bits.
struct IdrSliceHeader {
    std::uint32_t idrPicId = 0;
    std::uint64_t idStart = 0; // of idr_pic_id
    std::uint64_t idEnd = 0;
    std::uint64_t end = 0;     // after the last field of the header
    bool cabac = false;
};

// The header of an IDR slice (NAL unit type 5) from its RBSP, or of as
// many of its first bytes as hold the header; none when it does not read
// with these parameter sets.
std::optional<IdrSliceHeader> ReadIdrSliceHeader(std::string_view rbsp, const H264ParameterSets& sets);

// The IDR slice NAL unit `nal` with its idr_pic_id set to `id`, its other
// bits as they were; none when its header does not read, or its data does
// not end as the standard ends it.
std::optional<std::string> WithIdrPicId(std::string_view nal, const H264ParameterSets& sets, std::uint32_t id);

} // namespace orvalen
