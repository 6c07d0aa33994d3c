#pragma once
// The sound of clips whose join needs it in AAC (G.711 or PCM), encoded by
// ffmpeg into the run folder, a clip at a time in as many ffmpegs at once
// as the machine has cores: the encoder runs on one core, and the night's
// sound is most of its work. The pictures are joined from the clips.
#include "FfmpegProcess.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace orvalen {

struct SoundToEncode {
    std::u16string clip;  // read by ffmpeg
    std::u16string sound; // where its AAC goes
    std::u16string log;   // ffmpeg's output
};

struct SoundEncoding {
    bool stopped = false;
    // The first encoding that failed: its place in the clips and how ffmpeg
    // ended (not started, or a status other than 0).
    std::optional<std::size_t> failed;
    FfmpegExit failure;
};

// ffmpeg's arguments that encode the first sound track of `clip` alone into
// an MP4 file of AAC at `kbps`, as the script converts a night's sound.
std::vector<std::u16string> SoundEncodingArguments(const std::u16string& clip, std::uint32_t kbps,
                                                   const std::u16string& sound);

// The bit rate of the converted sound in ffmpeg's arguments for a group
// ("-b:a 32k"), or none when they copy it.
std::optional<std::uint32_t> ConvertedKbpsOf(std::span<const std::u16string> arguments);

// Encodes every entry, `workers` at a time (at least one); after the first
// failure or a stop no other starts, and those running are ended.
SoundEncoding EncodeSounds(const std::u16string& ffmpeg, std::span<const SoundToEncode> sounds, std::uint32_t kbps,
                           unsigned workers, std::stop_token stop);

} // namespace orvalen
