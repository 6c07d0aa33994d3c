#include "Mp4SoundCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvalen {
namespace {

FourCC Code(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

// The sample entries that the MP4 writer was seen to refuse, and the ones a
// camera also writes that it copies; a code is matched whole, case and
// spaces included.
TEST(Mp4SoundCopy, RefusedSoundIsG711AndPlainPcm) {
    const struct {
        const char* codec;
        bool refused;
    } cases[] = {
        {"alaw", true},  {"ulaw", true},   {"sowt", true},  {"twos", true},  {"lpcm", true},  {"in24", true},
        {"in32", true},  {"fl32", true},   {"fl64", true},  {"raw ", true},  {"mp4a", false}, {"ALAW", false},
        {"ula ", false}, {"raw\0", false}, {"samr", false}, {"ac-3", false}, {"Opus", false}, {"\0\0\0\0", false},
    };
    for (const auto& c : cases) {
        const FourCC codec{c.codec[0], c.codec[1], c.codec[2], c.codec[3]};
        EXPECT_EQ(Mp4RefusesSoundCopy(codec), c.refused) << '"' << std::string(codec.begin(), codec.end()) << '"';
    }
}

// Only a sound track's codec counts: raw pictures are spelt "raw " too.
TEST(Mp4SoundCopy, AVideoIsConvertedWhenOneOfItsSoundTracksIsRefused) {
    const TrackFormat h264{Code("vide"), Code("avc1"), 1280, 720, 0, 0};
    const TrackFormat rawPictures{Code("vide"), Code("raw "), 320, 240, 0, 0};
    const TrackFormat aac{Code("soun"), Code("mp4a"), 0, 0, 1, 16000};
    const TrackFormat alaw{Code("soun"), Code("alaw"), 0, 0, 1, 8000};
    const TrackFormat ulaw{Code("soun"), Code("ulaw"), 0, 0, 1, 8000};
    const TrackFormat subtitles{Code("text"), Code("sowt"), 0, 0, 0, 0};
    const struct {
        const char* what;
        StreamFormat format;
        bool converted;
    } cases[] = {
        {"no tracks", {}, false},
        {"pictures only", {{h264}}, false},
        {"AAC sound", {{h264, aac}}, false},
        {"A-law sound", {{h264, alaw}}, true},
        {"mu-law sound, before the pictures", {{ulaw, h264}}, true},
        {"AAC and A-law sound", {{h264, aac, alaw}}, true},
        {"raw pictures", {{rawPictures, aac}}, false},
        {"a track of another kind", {{h264, subtitles}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NeedsSoundConversion(&c.format), c.converted) << c.what;
    }
    EXPECT_FALSE(NeedsSoundConversion(nullptr)) << "no format";
}

// The bit rate of the converted sound follows the sound that is converted:
// below what ffmpeg's AAC encoder can give (6 bits a sample a channel; more
// is clamped with a warning in every video), more for more channels and a
// higher sampling rate, never past 64 kbit/s a channel, and a rate that
// every camera's sound takes where the entry does not state its own.
TEST(Mp4SoundCopy, TheConvertedSoundsBitRateIsOneTheEncoderGives) {
    const TrackFormat h264{Code("vide"), Code("avc1"), 1280, 720, 0, 0};
    const auto sound = [](const char(&codec)[5], std::uint16_t channels, std::uint32_t rate) {
        return TrackFormat{Code("soun"), Code(codec), 0, 0, channels, rate};
    };
    const struct {
        const char* what;
        StreamFormat format;
        std::uint32_t kbps;
    } cases[] = {
        {"A-law, 8 kHz mono", {{h264, sound("alaw", 1, 8000)}}, 32},
        {"mu-law, 8 kHz stereo", {{h264, sound("ulaw", 2, 8000)}}, 64},
        {"PCM, 11.025 kHz mono", {{h264, sound("sowt", 1, 11025)}}, 40},
        {"PCM, 12 kHz mono", {{h264, sound("sowt", 1, 12000)}}, 40},
        {"PCM, 16 kHz mono", {{h264, sound("twos", 1, 16000)}}, 48},
        {"PCM, 22.05 kHz mono", {{h264, sound("sowt", 1, 22050)}}, 64},
        {"PCM, 48 kHz stereo", {{h264, sound("sowt", 2, 48000)}}, 128},
        {"PCM, 48 kHz in six channels", {{h264, sound("in24", 6, 48000)}}, 128},
        {"a version 2 entry: 1 Hz, 3 channels", {{h264, sound("lpcm", 3, 1)}}, 32},
        {"no channels stated", {{h264, sound("alaw", 0, 8000)}}, 32},
        {"AAC first, then the A-law that is converted", {{h264, sound("mp4a", 2, 48000), sound("alaw", 1, 8000)}}, 32},
    };
    for (const auto& c : cases) {
        const std::uint32_t kbps = ConvertedSoundKbps(&c.format);
        EXPECT_EQ(kbps, c.kbps) << c.what;
        const TrackFormat& converted = c.format.tracks.back();
        if (converted.sampleRate >= 8000 && converted.channels > 0) {
            EXPECT_LE(kbps * 1000, 6ull * converted.sampleRate * converted.channels) << c.what << ": clamped";
        }
    }
    EXPECT_EQ(ConvertedSoundKbps(nullptr), 32u) << "no format";
}

} // namespace
} // namespace orvalen
