#pragma once
// Silence for a rebuilt clip whose AAC sound could not be kept: the
// configuration a reference's "esds" box gives, and one raw AAC frame of
// silence in it.
#include "AacFrameReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// What the AudioSpecificConfig of an "mp4a" sample entry says.
struct AacConfig {
    int objectType = 0; // 2: AAC-LC
    int channelConfiguration = 0;
    int samplingIndex = 0;    // 15: the frequency given whole
    bool shortFrames = false; // frameLengthFlag: 960 samples a frame
};

// The configuration of the first sample entry of a sound track's "stsd"
// box, or none when it is no "mp4a" entry with an "esds" box whose
// descriptors hold an AudioSpecificConfig.
std::optional<AacConfig> ReadAacConfig(std::string_view soundDescriptions);

// What the frames' syntax depends on, for the frame reader.
AacFrameFormat FrameFormatOf(const AacConfig& config);

// One raw AAC-LC frame (1024 samples) of silence for one channel (a single
// channel element) or two (a channel pair element), or none for other
// configurations.
std::optional<std::string> SilentAacFrame(const AacConfig& config);

} // namespace orvalen
