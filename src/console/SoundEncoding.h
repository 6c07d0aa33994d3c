#pragma once
// The sound of clips whose join needs it in AAC (G.711 or PCM), encoded by
// ffmpeg into the run folder, in as many ffmpegs at once as the machine has
// cores: the encoder runs on one core, and the night's sound is most of its
// work. Each ffmpeg encodes a few clips, each into a file of its own, so
// that a night's clips do not each pay for starting one. The pictures are
// joined from the clips.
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
    std::u16string log;   // ffmpeg's output, when it is the first of those an ffmpeg encodes
};

struct SoundEncoding {
    bool stopped = false;
    // The first ffmpeg that failed: the place of the first clip it
    // encoded, whose log holds its output, and how it ended (not started,
    // or a status other than 0).
    std::optional<std::size_t> failed;
    FfmpegExit failure;
};

// ffmpeg's arguments that encode the first sound track of each clip alone
// into an MP4 file of AAC at `kbps`, as the script converts a night's sound.
std::vector<std::u16string> SoundEncodingArguments(std::span<const SoundToEncode> sounds, std::uint32_t kbps);

// How many clips one ffmpeg encodes, of `count` shared among `workers`.
std::size_t ClipsPerFfmpeg(std::size_t count, unsigned workers);

// The bit rate of the converted sound in ffmpeg's arguments for a group
// ("-b:a 32k"), or none when they copy it.
std::optional<std::uint32_t> ConvertedKbpsOf(std::span<const std::u16string> arguments);

// Encodes every entry, `workers` at a time (at least one); after the first
// failure or a stop no other starts, and those running are ended.
SoundEncoding EncodeSounds(const std::u16string& ffmpeg, std::span<const SoundToEncode> sounds, std::uint32_t kbps,
                           unsigned workers, std::stop_token stop);

} // namespace orvalen
