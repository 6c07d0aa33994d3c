#pragma once
// The length of one raw AAC-LC frame (a raw_data_block), read from its
// own syntax element by element up to its END element, without decoding
// a sample: what an MP4 clip's sample table would have said of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvalen {

// What an AudioSpecificConfig says that the frames' syntax depends on.
struct AacFrameFormat {
    int objectType = 0;           // 2: AAC-LC, the only one read
    int samplingIndex = 0;        // 0 (96 kHz) to 12 (7.35 kHz)
    int channelConfiguration = 0; // 1 to 7
    bool shortFrames = false;     // frameLengthFlag: 960 samples, not read
};

enum class AacFrameStatus {
    Whole,    // `length` bytes are one frame
    CutShort, // the bytes end inside what reads as a frame so far
    NoFrame,  // no frame of the format starts here
};

// The syntax a whole frame was read through, so that a test can tell
// which parts of the syntax its frames cover.
enum AacSyntax : std::uint32_t {
    kAacSingleChannel = 1u << 0,
    kAacChannelPair = 1u << 1,
    kAacCommonWindow = 1u << 2,
    kAacMidSideMask = 1u << 3, // M/S bits for each band
    kAacLowFrequency = 1u << 4,
    kAacDataStream = 1u << 5,
    kAacFill = 1u << 6,
    kAacProgramConfig = 1u << 7,
    kAacEightShort = 1u << 8,
    kAacGrouped = 1u << 9, // short windows in fewer than eight groups
    kAacNoise = 1u << 10,
    kAacIntensity = 1u << 11,
    kAacPulse = 1u << 12,
    kAacTemporalNoiseShaping = 1u << 13,
    kAacEscape = 1u << 14,      // a value of the escape codebook past 15
    kAacLongSection = 1u << 15, // a section length with an escape
};

struct AacFrame {
    AacFrameStatus status = AacFrameStatus::NoFrame;
    std::size_t length = 0;   // when Whole
    std::uint32_t syntax = 0; // AacSyntax flags, when Whole
};

// Whether frames of `format` can be read: AAC-LC with 1024 samples a
// frame, a sampling frequency index of the tables, channel configuration
// 1 to 7.
bool ReadableAacFormat(const AacFrameFormat& format);

// The frame at the start of `bytes`. Refuses rather than guesses: no END
// element within the bytes, more than 6144 bits for each channel, audio
// elements other than the configuration's (SCE, CPE and LFE in its
// order), a coupling channel element, a predictor or gain control, a
// reserved codebook or value: all are no frame. Reads at most 6144 bits
// for each channel of the configuration.
AacFrame ReadAacFrame(const AacFrameFormat& format, std::string_view bytes);

} // namespace orvalen
