/*
 * Reads how a track's key frames are coded, then decides for a sample whether it can follow the
 * one before unchanged, needs new bytes or has to be refused. ReadKeyFrameCoding comes first, as
 * the length size and parameter sets it finds steer Next. Both codecs split the sample into NAL
 * units before they look at its types. H.264 depends on earlier calls: the last id put out and the
 * parameter sets gathered so far stay in the object, so samples must come in output order. H.265
 * keeps nothing between calls.
 */
#include "KeyFramePictures.h"

#include "MemoryBoxes.h"
#include "NalBytes.h"

#include <vector>

namespace orvalen {
namespace {

// The caller makes sure that `count` bytes lie at `at`, since nothing is checked here. Bytes 01 02
// give 1 * 256 + 2 = 258.
std::uint64_t BigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The NAL units of a sample, each after its length; none when the lengths
// do not tile it.
std::optional<std::vector<std::string_view>> NalUnits(std::string_view sample, int lengthSize) {
    // Views into `sample`, valid only as long as its bytes are.
    std::vector<std::string_view> units;
    const auto length = static_cast<std::size_t>(lengthSize);
    for (std::size_t at = 0; at < sample.size();) {
        if (sample.size() - at < length) return std::nullopt;
        const std::uint64_t size = BigEndian(sample, at, lengthSize);
        at += length;
        // A unit of no bytes is refused too, so callers can read unit[0] without asking. Comparing
        // with what is left, not adding to `at`, keeps a huge length from wrapping.
        if (size == 0 || size > sample.size() - at) return std::nullopt;
        units.push_back(sample.substr(at, static_cast<std::size_t>(size)));
        at += static_cast<std::size_t>(size);
    }
    return units;
}

// Bytes of `size` that `lengthSize` has no room for are dropped silently, so NextH264 checks a
// rewritten slice before it comes here.
void PutLength(std::string& out, std::size_t size, int lengthSize) {
    for (int i = lengthSize - 1; i >= 0; --i)
        out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
}

// The parameter sets of an "avcC" record's contents; false when one does
// not read.
bool ReadAvcRecord(std::string_view record, KeyFrameCoding& coding) {
    if (record.size() < 6) return false;
    coding.lengthSize = (static_cast<unsigned char>(record[4]) & 3) + 1;
    std::size_t at = 5;
    for (int kind = 0; kind < 2; ++kind) {
        if (at >= record.size()) return false;
        // The first list counts in the low five bits (0xE1 is one set), the second in the whole
        // byte.
        const int count = static_cast<unsigned char>(record[at]) & (kind == 0 ? 0x1F : 0xFF);
        ++at;
        for (int i = 0; i < count; ++i) {
            if (record.size() - at < 2) return false;
            const auto size = static_cast<std::size_t>(BigEndian(record, at, 2));
            at += 2;
            if (record.size() - at < size || !coding.parameterSets.Add(record.substr(at, size))) return false;
            at += size;
        }
    }
    return true;
}

} // namespace

std::optional<KeyFrameCoding> ReadKeyFrameCoding(std::string_view descriptions) {
    // A visual sample entry's fields take 78 bytes before its boxes.
    constexpr std::size_t kVisualEntryFields = 78;
    const std::optional<MemoryBox> box = Child(descriptions, "stsd");
    const std::optional<SampleDescriptions> entries = box ? ReadSampleDescriptions(*box) : std::nullopt;
    // Short content is turned away here because the substr below throws when it starts past the
    // end.
    if (!entries || entries->first.content.size() < kVisualEntryFields) return std::nullopt;
    const std::string_view type = entries->first.type;
    KeyFrameCoding coding;
    if (type == "avc1" || type == "avc3") {
        coding.codec = KeyFrameCodec::H264;
    } else if (type == "hvc1" || type == "hev1") {
        coding.codec = KeyFrameCodec::H265;
    } else {
        return std::nullopt;
    }
    const std::optional<MemoryBox> record = Child(entries->first.content.substr(kVisualEntryFields),
                                                  coding.codec == KeyFrameCodec::H264 ? "avcC" : "hvcC");
    if (!record) return std::nullopt;
    if (coding.codec == KeyFrameCodec::H264) {
        if (!ReadAvcRecord(record->content, coding)) return std::nullopt;
    } else {
        // lengthSizeMinusOne in the low two bits of byte 21.
        if (record->content.size() < 23) return std::nullopt;
        // H.265 parameter sets are not collected: NextH265 goes by unit types alone.
        coding.lengthSize = (static_cast<unsigned char>(record->content[21]) & 3) + 1;
    }
    return coding;
}

KeyFrameBytes KeyFramePictures::Next(std::string_view sample) {
    return coding_.codec == KeyFrameCodec::H264 ? NextH264(sample) : NextH265(sample);
}

KeyFrameBytes KeyFramePictures::NextH264(std::string_view sample) {
    const std::optional<std::vector<std::string_view>> units = NalUnits(sample, coding_.lengthSize);
    if (!units) return {TimelapseRefusal::Unreadable, std::nullopt};
    std::optional<std::uint32_t> id;
    for (const std::string_view unit : *units) {
        const int type = static_cast<unsigned char>(unit[0]) & 0x1F;
        if (type == 1) return {TimelapseRefusal::NotIdr, std::nullopt};
        // Sets in band must be known before the slice header that refers to them is read, so units
        // are added in the sample's order.
        if (!coding_.parameterSets.Add(unit)) return {TimelapseRefusal::Unreadable, std::nullopt};
        // All slices of an IDR picture share one idr_pic_id, so the first tells it.
        if (type == 5 && !id) {
            // The header lies in the first bytes; the whole slice is
            // unescaped only when it is rewritten.
            const std::optional<IdrSliceHeader> header =
                ReadIdrSliceHeader(NalToRbsp(unit.substr(0, 256)), coding_.parameterSets);
            if (!header) return {TimelapseRefusal::Unreadable, std::nullopt};
            id = header->idrPicId;
        }
    }
    if (!id) return {TimelapseRefusal::NotIdr, std::nullopt};
    // The first picture has no id before it and passes as it is. Ids 0, 0, 0 go out as 0, 1, 0:
    // the third differs from the 1 just written.
    if (id != previousId_) {
        previousId_ = id;
        return {};
    }
    // Any other id will do; 0 and 1 are the shortest.
    const std::uint32_t newId = *id == 0 ? 1 : 0;
    std::string out;
    out.reserve(sample.size() + 16);
    for (const std::string_view unit : *units) {
        if ((static_cast<unsigned char>(unit[0]) & 0x1F) != 5) {
            PutLength(out, unit.size(), coding_.lengthSize);
            out += unit;
            continue;
        }
        const std::optional<std::string> slice = WithIdrPicId(unit, coding_.parameterSets, newId);
        // A slice that outgrew its length field cannot be stored: two bytes hold up to 65535, and
        // 65536 >> 16 is 1. Four bytes are left out, as shifting a 32-bit size by 32 is undefined.
        if (!slice || (coding_.lengthSize < 4 && slice->size() >> (8 * coding_.lengthSize) != 0))
            return {TimelapseRefusal::Unreadable, std::nullopt};
        PutLength(out, slice->size(), coding_.lengthSize);
        out += *slice;
    }
    previousId_ = newId;
    return {TimelapseRefusal::None, std::move(out)};
}

KeyFrameBytes KeyFramePictures::NextH265(std::string_view sample) {
    const std::optional<std::vector<std::string_view>> units = NalUnits(sample, coding_.lengthSize);
    if (!units) return {TimelapseRefusal::Unreadable, std::nullopt};
    constexpr int kBlaNoLeading = 18, kCra = 21;
    bool cra = false, picture = false;
    for (const std::string_view unit : *units) {
        const int type = (static_cast<unsigned char>(unit[0]) >> 1) & 0x3F;
        if (type >= 32) continue; // parameter sets, SEI and the like
        // 16 to 21 are the BLA, IDR and CRA slices; a single slice of another type refuses the
        // whole sample.
        if (type < 16 || type > kCra) return {TimelapseRefusal::NotIrap, std::nullopt};
        picture = true;
        cra = cra || type == kCra;
    }
    if (!picture) return {TimelapseRefusal::NotIrap, std::nullopt};
    if (!cra) return {};
    // Only the type in the first byte of the NAL unit's header changes: a
    // byte that stays above 3 needs no emulation prevention.
    std::string out(sample);
    // NalUnits has already walked these lengths and none of them changes, so bounds are not
    // checked again.
    for (std::size_t at = 0; at < out.size();) {
        const auto size = static_cast<std::size_t>(BigEndian(out, at, coding_.lengthSize));
        at += static_cast<std::size_t>(coding_.lengthSize);
        auto& header = reinterpret_cast<unsigned char&>(out[at]);
        // The mask 0x81 keeps the bits around the type: 0x2A (21 << 1) becomes 0x24 (18 << 1).
        if (((header >> 1) & 0x3F) == kCra) header = static_cast<unsigned char>((header & 0x81) | (kBlaNoLeading << 1));
        at += size;
    }
    return {TimelapseRefusal::None, std::move(out)};
}

} // namespace orvalen
