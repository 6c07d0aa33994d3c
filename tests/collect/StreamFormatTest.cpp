#include "ClipCheck.h"
#include "RunStatements.h"

#include "ClipFixtures.h"
#include "Mp4Boxes.h"
#include "TestTree.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalen {

// Failure messages show the tracks.
void PrintTo(const ClipCheckResult& result, std::ostream* out) {
    *out << ToUtf8(ReasonWord(result.condition));
    for (const TrackFormat& track : result.format.tracks) {
        *out << " [" << std::string(track.handler.begin(), track.handler.end()) << ' '
             << std::string(track.codec.begin(), track.codec.end()) << ' ' << track.width << 'x' << track.height << ' '
             << track.channels << "ch " << track.sampleRate << "Hz " << std::hex << track.parameterSets << std::dec
             << ']';
    }
    *out << ", " << result.size << " bytes";
}

namespace {

FourCC Code(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

TrackFormat Video(const char (&codec)[5], std::uint16_t width, std::uint16_t height) {
    return {Code("vide"), Code(codec), width, height, 0, 0};
}

TrackFormat Sound(std::uint16_t channels, std::uint32_t sampleRate) {
    return {Code("soun"), Code("mp4a"), 0, 0, channels, sampleRate};
}

ClipCheckResult SoundClip(std::initializer_list<TrackFormat> tracks) { return {ClipCondition::Intact, {tracks}}; }

const ClipCheckResult kDamaged{ClipCondition::Damaged, {}};

// The offset of the size field of the `nth` box of that type (from 0).
std::size_t BoxAt(const std::string& bytes, const char* type, int nth = 0) {
    std::size_t at = bytes.find(type);
    for (int i = 0; i < nth && at != std::string::npos; ++i)
        at = bytes.find(type, at + 1);
    if (at == std::string::npos || at < 4) throw std::invalid_argument(std::string("no box ") + type);
    return at - 4;
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string With32(std::string bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 4; i-- > 0; value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
    return bytes;
}

std::string Renamed(std::string bytes, std::size_t boxAt, const char* type) {
    return bytes.replace(boxAt + 4, 4, type);
}

struct FormatCase {
    const char* what;
    std::string bytes;
    ClipCheckResult expected;
};

// The format without the parameter sets' hash, which cases that are not
// about them leave aside.
StreamFormat WithoutParameterSets(StreamFormat format) {
    for (TrackFormat& track : format.tracks)
        track.parameterSets = 0;
    return format;
}

ClipCheckResult CheckBytes(TestTree& tree, const std::string& bytes, int number) {
    const std::u16string path = tree.Path(Ascii(std::to_string(number) + ".mp4"));
    std::ofstream file(HostPathOf(path), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file.good()) throw std::runtime_error("cannot write " + ToUtf8(path));
    return CheckClip(path);
}

void ExpectChecks(const FormatCase* begin, const FormatCase* end) {
    TestTree tree;
    int number = 0;
    for (const FormatCase* c = begin; c != end; ++c) {
        const std::u16string path = tree.Path(Ascii(std::to_string(++number) + ".mp4"));
        std::ofstream file(HostPathOf(path), std::ios::binary);
        file.write(c->bytes.data(), static_cast<std::streamsize>(c->bytes.size()));
        file.close();
        ASSERT_TRUE(file.good()) << "cannot write " << ToUtf8(path);
        // The formats and the file's size: the lengths have a test of their own.
        const ClipCheckResult result = CheckClip(path);
        EXPECT_EQ(result.condition, c->expected.condition) << c->what;
        EXPECT_EQ(WithoutParameterSets(result.format), c->expected.format) << c->what;
        EXPECT_EQ(result.size, c->bytes.size()) << c->what;
    }
}

TEST(StreamFormat, EachTrackAsItsFirstSampleDescriptionStatesIt) {
    const FormatCase cases[] = {
        {"H.264, moov last", FfmpegClip(), SoundClip({Video("avc1", 64, 48)})},
        {"H.264, moov first", FfmpegFastStartClip(), SoundClip({Video("avc1", 64, 48)})},
        {"H.264 with stereo AAC at 16 kHz, another size", FixtureClip("h264-aac.mp4"),
         SoundClip({Video("avc1", 96, 64), Sound(2, 16000)})},
        {"H.265 as ffmpeg tags it", FixtureClip("h265.mp4"), SoundClip({Video("hev1", 64, 48)})},
        // ffmpeg writes MP4 sound entries as the MP4 rules say, with 2
        // channels whatever the sound has; the real count is only in the
        // decoder's configuration, which the check does not read.
        {"H.265 tagged hvc1 with mono AAC at 8 kHz, moov first", FixtureClip("h265-aac-faststart.mp4"),
         SoundClip({Video("hvc1", 96, 64), Sound(2, 8000)})},
    };
    ExpectChecks(std::begin(cases), std::end(cases));
}

// Real H.265 clips of x265: the same setting gives the same parameter sets
// for other pictures, another largest coding unit other ones, which only
// they tell apart; H.264 has none in its format. Spoilt copies show what
// the hash is taken of: a changed byte of the SPS changes it, a changed
// profile byte of the configuration's header does not; a configuration
// whose arrays do not parse is hashed whole, and an entry without one
// leaves the hash at 0, the clip still intact.
TEST(StreamFormat, H265ClipsOfOtherParameterSetsHaveOtherFormats) {
    const std::string ctu64 = FixtureClip("h265-ctu64.mp4");
    const std::size_t configuration = BoxAt(ctu64, "hvcC");
    // In the contents: 22 bytes, the array count, then VPS, SPS and PPS
    // arrays of one unit each (3 bytes of array header, 2 of length).
    const std::size_t contents = configuration + 8;
    const std::size_t vpsLength = Read32(ctu64, contents + 23 + 1) & 0xFFFF;
    const std::size_t spsAt = contents + 23 + 5 + vpsLength + 5;
    ASSERT_EQ(static_cast<unsigned char>(ctu64[spsAt]) >> 1 & 0x3F, 33u) << "no SPS where this test looks for it";
    std::string spsChanged = ctu64;
    spsChanged[spsAt + 8] ^= 0x01;
    std::string profileChanged = ctu64;
    profileChanged[contents + 1] ^= 0x01;
    std::string arraysOverrun = ctu64;
    arraysOverrun[contents + 22] = 4;
    std::string arraysOverrunOther = arraysOverrun;
    arraysOverrunOther[contents + 1] ^= 0x01;

    TestTree tree;
    int number = 0;
    const auto check = [&](const std::string& bytes) { return CheckBytes(tree, bytes, ++number); };
    const ClipCheckResult first = check(ctu64);
    ASSERT_EQ(first.condition, ClipCondition::Intact);
    ASSERT_EQ(first.format.tracks.size(), 1u);
    EXPECT_NE(first.format.tracks[0].parameterSets, 0u);
    EXPECT_EQ(WithoutParameterSets(first.format).tracks, std::vector{Video("hvc1", 128, 96)});

    const struct {
        const char* what;
        std::string bytes;
        bool sameParameterSets;
    } cases[] = {
        {"another picture, the same setting", FixtureClip("h265-ctu64-other.mp4"), true},
        {"a smaller coding unit", FixtureClip("h265-ctu32.mp4"), false},
        {"a byte of the SPS changed", spsChanged, false},
        {"a profile byte of the header changed", profileChanged, true},
        {"arrays that run past the box", arraysOverrun, false},
    };
    for (const auto& c : cases) {
        const ClipCheckResult result = check(c.bytes);
        EXPECT_EQ(result.condition, ClipCondition::Intact) << c.what;
        EXPECT_EQ(WithoutParameterSets(result.format), WithoutParameterSets(first.format)) << c.what;
        EXPECT_EQ(result.format == first.format, c.sameParameterSets) << c.what;
    }
    const ClipCheckResult overrun = check(arraysOverrun);
    EXPECT_NE(check(arraysOverrunOther).format, overrun.format)
        << "a configuration that does not parse is hashed whole";
    EXPECT_EQ(check(arraysOverrun).format, overrun.format);

    const ClipCheckResult noConfiguration = check(Renamed(ctu64, configuration, "hvcX"));
    EXPECT_EQ(noConfiguration.condition, ClipCondition::Intact);
    EXPECT_EQ(noConfiguration.format, SoundClip({Video("hvc1", 128, 96)}).format);
    EXPECT_EQ(check(FixtureClip("h264-aac.mp4")).format.tracks[0].parameterSets, 0u);
}

// Each spoilt from a real clip, whose moov box still tiles the file: the
// top-level walk alone would call every one of them sound.
TEST(StreamFormat, AMovieThatDoesNotLeadToEachSampleDescriptionIsDamaged) {
    const std::string clip = FixtureClip("h264-aac.mp4");
    const std::size_t firstTrack = BoxAt(clip, "trak");
    const std::size_t secondTrack = BoxAt(clip, "trak", 1);
    const std::size_t soundDescriptions = BoxAt(clip, "stsd", 1);
    const std::size_t soundEntry = BoxAt(clip, "mp4a");
    const std::size_t movie = BoxAt(clip, "moov");
    const FormatCase cases[] = {
        {"first trak cut short", With32(clip, firstTrack, Read32(clip, firstTrack) - 8), kDamaged},
        {"second trak cut to its header", With32(clip, secondTrack, 8), kDamaged},
        {"trak reaching past the moov", With32(clip, secondTrack, Read32(clip, secondTrack) + 1), kDamaged},
        {"stsd with no entry", With32(clip, soundDescriptions + 12, 0), kDamaged},
        {"stsd too short for its entry count", With32(clip, soundDescriptions, 12), kDamaged},
        {"sample entry too short for its fields", With32(clip, soundEntry, 8 + 27), kDamaged},
        {"no stsd in the second track", Renamed(clip, soundDescriptions, "stsx"), kDamaged},
        {"no hdlr", Renamed(clip, BoxAt(clip, "hdlr"), "hdlx"), kDamaged},
        {"no mdia", Renamed(clip, BoxAt(clip, "mdia", 1), "mdix"), kDamaged},
        {"no trak at all", Renamed(Renamed(clip, firstTrack, "free"), secondTrack, "free"), kDamaged},
        {"the moov's first box of size 0, swallowing the traks", With32(clip, movie + 8, 0), kDamaged},
        // Still sound: a kind of track that has no fields of its own to read.
        {"the sound track made a text track", Renamed(clip, BoxAt(clip, "soun"), "text"),
         SoundClip({Video("avc1", 96, 64), {Code("text"), Code("mp4a"), 0, 0, 0, 0}})},
        {"the first trak skipped", Renamed(clip, firstTrack, "free"), SoundClip({Sound(2, 16000)})},
    };
    ExpectChecks(std::begin(cases), std::end(cases));
}

// An intact clip is as long as the "mdhd" box of its first video track
// says (ffprobe gives the same seconds for these clips), or of its longest
// track without video; a clip whose header states no length is still
// merged, its length unknown.
TEST(StreamFormat, AnIntactClipIsAsLongAsItsMediaHeaderSays) {
    const std::string clip = FixtureClip("h264-aac.mp4");
    const std::size_t videoHeader = BoxAt(clip, "mdhd");
    const std::size_t soundHeader = BoxAt(clip, "mdhd", 1);
    const struct {
        const char* what;
        std::string bytes;
        ClipLength length;
    } cases[] = {
        {"H.264, 0.2 s", FfmpegClip(), {10240, 2048, 2048}},
        {"H.264 with AAC, 1 s, moov first", FixtureClip("h264-aac-faststart.mp4"), {10240, 10240, 10240}},
        {"H.264 with A-law, 0.5 s", FixtureClip("h264-alaw.mp4"), {10240, 5120, 5120}},
        {"the video's header longer", With32(clip, videoHeader + 8 + 16, 20480), {10240, 20480, 20480}},
        {"the video's time scale halved", With32(clip, videoHeader + 8 + 12, 5120), {5120, 2048, 2048}},
        {"no video: the sound track's",
         Renamed(clip, BoxAt(clip, "trak"), "free"),
         {16000, Read32(clip, soundHeader + 8 + 16), Read32(clip, soundHeader + 8 + 16)}},
        {"the video's header missing", Renamed(clip, videoHeader, "mdhx"), {}},
        {"the video's duration unknown", With32(clip, videoHeader + 8 + 16, 0xFFFFFFFF), {}},
        {"the video's time scale 0", With32(clip, videoHeader + 8 + 12, 0), {}},
    };
    TestTree tree;
    int number = 0;
    for (const auto& c : cases) {
        const std::u16string path = tree.Path(Ascii(std::to_string(++number) + ".mp4"));
        std::ofstream file(HostPathOf(path), std::ios::binary);
        file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        file.close();
        ASSERT_TRUE(file.good()) << "cannot write " << ToUtf8(path);
        const ClipCheckResult result = CheckClip(path);
        EXPECT_EQ(result.condition, ClipCondition::Intact) << c.what;
        EXPECT_EQ(result.length, c.length)
            << c.what << ": " << result.length.wholeTicks << " of " << result.length.timeScale;
    }
}

// Every read may fail, the reads of a box's contents as well as those of
// headers: each failure makes the clip unreadable. The clip is built so
// that its moov box is longer than one read takes and the contents of an
// stsd box begin right where a read ends, as happens in long clips.
TEST(StreamFormat, AReadThatFailsAnywhereMakesTheClipUnreadable) {
    const std::string clip = FixtureClip("h264-aac.mp4");
    // The moov box at the end is read a step at a time from its header: the
    // first stsd box is moved to the last 8 bytes of the first step, so that
    // its header comes with that read and its contents need the next.
    const std::size_t descriptions = BoxAt(clip, "stsd");
    const std::size_t descriptionsWanted = BoxAt(clip, "moov") + kMovieStep - 8;
    const std::uint32_t room = static_cast<std::uint32_t>(descriptionsWanted - descriptions);
    std::string spread = clip;
    // A free box before the stsd box, inside every box that holds it.
    for (const char* around : {"moov", "trak", "mdia", "minf", "stbl"})
        spread = With32(spread, BoxAt(clip, around), Read32(clip, BoxAt(clip, around)) + room);
    spread.insert(descriptions, With32("....free", 0, room) + std::string(room - 8, '\0'));
    ASSERT_EQ(BoxAt(spread, "stsd"), descriptionsWanted);

    std::vector<std::uint64_t> readsAt;
    std::size_t failing = 0;
    const ReadAt readAt = [&](std::uint64_t offset, std::span<unsigned char> buffer) {
        readsAt.push_back(offset);
        if (readsAt.size() == failing) return false;
        spread.copy(reinterpret_cast<char*>(buffer.data()), buffer.size(), offset);
        return true;
    };
    ASSERT_EQ(CheckClipBoxes(spread.size(), readAt).format, SoundClip({Video("avc1", 96, 64), Sound(2, 16000)}).format);
    const std::vector<std::uint64_t> cleanReads = readsAt;
    ASSERT_NE(std::find(cleanReads.begin(), cleanReads.end(), descriptionsWanted + 8), cleanReads.end())
        << "no read begins at the stsd box's contents, which this clip was built for";
    const ClipCheckResult unreadable{ClipCondition::Unreadable, {}};
    for (failing = 1; failing <= cleanReads.size(); ++failing) {
        readsAt.clear();
        EXPECT_EQ(CheckClipBoxes(spread.size(), readAt), unreadable)
            << "read " << failing << " of " << cleanReads.size() << " failed, at " << cleanReads[failing - 1];
    }
}

} // namespace
} // namespace orvalen
