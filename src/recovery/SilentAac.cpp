#include "SilentAac.h"

#include "MemoryBoxes.h"

#include <vector>

namespace orvalen {
namespace {

// Writes bit fields most significant bit first, as AAC's syntax reads them.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
            ++used_;
        }
    }
    // The frame ends on a byte boundary; the bits up to it stay 0.
    std::string Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::uint64_t used_ = 0;
};

// An individual_channel_stream with no scale factor band: every spectral
// coefficient is 0, which decodes to silence whatever the gain.
void PutSilentChannel(BitWriter& bits) {
    bits.Put(100, 8); // global_gain
    // ics_info: ics_reserved_bit, window_sequence ONLY_LONG_SEQUENCE,
    // window_shape, max_sfb 0, predictor_data_present.
    bits.Put(0, 1);
    bits.Put(0, 2);
    bits.Put(0, 1);
    bits.Put(0, 6);
    bits.Put(0, 1);
    // With max_sfb 0 there is no section and no scale factor data.
    bits.Put(0, 1); // pulse_data_present
    bits.Put(0, 1); // tns_data_present
    bits.Put(0, 1); // gain_control_data_present
}

// An MPEG-4 descriptor's tag and its length, 7 bits a byte with the top
// bit saying that another follows; the view moves past them.
std::optional<std::string_view> Descriptor(std::string_view& bytes, int tag) {
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != tag) return std::nullopt;
    std::size_t position = 1;
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i) {
        if (position >= bytes.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(bytes[position++]);
        length = (length << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    if (length > bytes.size() - position) return std::nullopt;
    const auto content = bytes.substr(position, length);
    bytes.remove_prefix(position + length);
    return content;
}

} // namespace

std::optional<AacConfig> ReadAacConfig(std::string_view soundDescriptions) {
    const auto stsd = Boxes(soundDescriptions);
    if (stsd.empty() || stsd.front().type != "stsd" || stsd.front().content.size() < 8) return std::nullopt;
    const auto entries = Boxes(stsd.front().content.substr(8));
    if (entries.empty() || entries.front().type != "mp4a") return std::nullopt;
    // A sound sample entry's boxes follow 28 bytes of fields, and 16 or 36
    // more in QuickTime's versions 1 and 2 of the entry.
    const auto entry = entries.front().content;
    const auto version = Field(entry, 8, 2);
    if (!version || *version > 2) return std::nullopt;
    const std::size_t fields = 28 + (*version == 1 ? 16 : *version == 2 ? 36 : 0);
    if (entry.size() < fields) return std::nullopt;
    const auto esds = Child(entry.substr(fields), "esds");
    if (!esds || esds->content.size() < 4) return std::nullopt;
    // ES_Descriptor: ES_ID, then flags for the fields that follow.
    auto rest = esds->content.substr(4);
    auto es = Descriptor(rest, 0x03);
    if (!es || es->size() < 3) return std::nullopt;
    const auto flags = static_cast<unsigned char>((*es)[2]);
    std::size_t skip = 3;
    if (flags & 0x80) skip += 2;
    if (flags & 0x40) {
        if (es->size() <= skip) return std::nullopt;
        skip += 1 + static_cast<unsigned char>((*es)[skip]);
    }
    if (flags & 0x20) skip += 2;
    if (es->size() < skip) return std::nullopt;
    es->remove_prefix(skip);
    // DecoderConfigDescriptor: 13 bytes of fields, then the
    // DecoderSpecificInfo, which is the AudioSpecificConfig.
    auto decoder = Descriptor(*es, 0x04);
    if (!decoder || decoder->size() < 13) return std::nullopt;
    decoder->remove_prefix(13);
    const auto specific = Descriptor(*decoder, 0x05);
    if (!specific || specific->size() < 2) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(Field(*specific, 0, 2).value());
    AacConfig config;
    config.objectType = static_cast<int>(bits >> 11);
    // An escaped object type, or a sampling frequency given whole, moves
    // the channel configuration; neither is AAC-LC as cameras write it.
    config.samplingIndex = 15;
    if (config.objectType == 31 || ((bits >> 7) & 0xF) == 15) return config;
    config.samplingIndex = static_cast<int>((bits >> 7) & 0xF);
    config.channelConfiguration = static_cast<int>((bits >> 3) & 0xF);
    config.shortFrames = ((bits >> 2) & 1) != 0;
    return config;
}

AacFrameFormat FrameFormatOf(const AacConfig& config) {
    return {config.objectType, config.samplingIndex, config.channelConfiguration, config.shortFrames};
}

std::optional<std::string> SilentAacFrame(const AacConfig& config) {
    if (config.objectType != 2 || (config.channelConfiguration != 1 && config.channelConfiguration != 2))
        return std::nullopt;
    BitWriter bits;
    if (config.channelConfiguration == 1) {
        bits.Put(0, 3); // ID_SCE
        bits.Put(0, 4); // element_instance_tag
        PutSilentChannel(bits);
    } else {
        bits.Put(1, 3); // ID_CPE
        bits.Put(0, 4); // element_instance_tag
        bits.Put(0, 1); // common_window: each channel has its own ics_info
        PutSilentChannel(bits);
        PutSilentChannel(bits);
    }
    bits.Put(7, 3); // ID_END
    return bits.Bytes();
}

} // namespace orvalen
