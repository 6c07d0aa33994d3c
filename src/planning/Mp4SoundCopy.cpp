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

// ffmpeg's AAC encoder spends at most 6144 bits on a frame of 1024 samples
// of a channel, 6 bits a sample: asked for more, it takes that and warns in
// every video ("Too many bits ... clamping to max"). The rate per channel
// stays well below it at the low sampling rates of a camera's microphone
// (G.711 is 8 kHz), where speech needs no more, and rises to 64 kbit/s,
// plenty for a microphone, where the sound has more to carry. Close to the
// ceiling the encoder also works much harder: on an hour of 8 kHz mono
// clips its fast coder took about three times the CPU time at 48 kbit/s
// that it took at 32.
struct RateStep {
    std::uint32_t fromSampleRate; // Hz
    std::uint32_t kbpsPerChannel; // at most 6 bits a sample, 6 * fromSampleRate / 1000
};
constexpr std::array<RateStep, 4> kRateSteps{{
    {8000, 32},  // ceiling 48
    {11025, 40}, // ceiling 66
    {16000, 48}, // ceiling 96
    {22050, 64}, // ceiling 132
}};
// Below 8 kHz, or a rate or channel count the sample entry does not state
// (a QuickTime version 2 entry, as "lpcm" has, keeps them elsewhere and says
// 1 Hz and 3 channels here): a rate for the whole video that 8 kHz mono, the
// least a camera records, can still take.
constexpr std::uint32_t kUnknownRateKbps = 32;

} // namespace

bool Mp4RefusesSoundCopy(const FourCC& codec) {
    return std::find(kRefusedSound.begin(), kRefusedSound.end(), codec) != kRefusedSound.end();
}

namespace {

const TrackFormat* FirstRefusedSound(const StreamFormat* format) {
    if (!format) return nullptr;
    const auto found = std::find_if(format->tracks.begin(), format->tracks.end(), [](const TrackFormat& track) {
        return track.handler == kSound && Mp4RefusesSoundCopy(track.codec);
    });
    return found == format->tracks.end() ? nullptr : &*found;
}

} // namespace

bool NeedsSoundConversion(const StreamFormat* format) { return FirstRefusedSound(format) != nullptr; }

std::uint32_t ConvertedSoundKbps(const StreamFormat* format) {
    const TrackFormat* converted = FirstRefusedSound(format);
    if (!converted || converted->channels == 0 || converted->sampleRate < kRateSteps.front().fromSampleRate)
        return kUnknownRateKbps;
    std::uint32_t perChannel = 0;
    for (const RateStep& step : kRateSteps) {
        if (converted->sampleRate >= step.fromSampleRate) perChannel = step.kbpsPerChannel;
    }
    // More than two channels still get the rate of two: enough for a
    // camera, and never more than the encoder gives.
    return perChannel * std::min<std::uint32_t>(converted->channels, 2);
}

} // namespace orvalen
