#include "SilentAac.h"

#include "SampleDescription.h"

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

} // namespace

std::optional<AacConfig> ReadAacConfig(std::string_view soundDescriptions) {
    const std::optional<std::string_view> specific = ReadAudioSpecificConfig(soundDescriptions);
    if (!specific || specific->size() < 2) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(static_cast<unsigned char>((*specific)[0]) << 8 |
                                                 static_cast<unsigned char>((*specific)[1]));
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
