#include "Mp4SoundCopy.h"

#include <algorithm>
#include <array>

namespace orvalen {
namespace {

constexpr FourCC kSound{'s', 'o', 'u', 'n'};

// Measured with the release's ffmpeg.exe (FFmpeg 5.1) under Wine, joining
// clips that Debian's ffmpeg wrote with each PCM codec into MOV-style sample
// entries: every one of these was refused, "mp4a" (AAC) was copied. MOV
// spells 8-bit PCM "raw " (unsigned) or "twos"/"sowt" (signed), 16-bit
// "twos" (big-endian) or "sowt" (little-endian), 24- and 32-bit integers
// and 32- and 64-bit floats by size in either byte order, and writes "lpcm"
// when the sampling rate does not fit the older sample entry.
constexpr std::array<FourCC, 10> kRefusedSound{{
    {'a', 'l', 'a', 'w'}, // G.711 A-law
    {'u', 'l', 'a', 'w'}, // G.711 mu-law
    {'s', 'o', 'w', 't'},
    {'t', 'w', 'o', 's'},
    {'l', 'p', 'c', 'm'},
    {'i', 'n', '2', '4'},
    {'i', 'n', '3', '2'},
    {'f', 'l', '3', '2'},
    {'f', 'l', '6', '4'},
    {'r', 'a', 'w', ' '},
}};

} // namespace

bool Mp4RefusesSoundCopy(const FourCC& codec) {
    return std::find(kRefusedSound.begin(), kRefusedSound.end(), codec) != kRefusedSound.end();
}

bool NeedsSoundConversion(const StreamFormat* format) {
    if (!format) return false;
    return std::any_of(format->tracks.begin(), format->tracks.end(), [](const TrackFormat& track) {
        return track.handler == kSound && Mp4RefusesSoundCopy(track.codec);
    });
}

} // namespace orvalen
