#include "Mp4SoundCopy.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvalen
