#include "ClipCheck.h"

#include "ClipFixtures.h"
#include "Mp4Boxes.h"
#include "RunStatements.h"
#include "TestTree.h"
#include "UnreadableClip.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace orvalen {

// Failure messages name the condition.
void PrintTo(ClipCondition condition, std::ostream* out) { *out << ToUtf8(ReasonWord(condition)); }

namespace {

// Creates the missing folders on the way.
void WriteBytes(const std::u16string& path, const std::string& bytes) {
    std::filesystem::create_directories(HostPathOf(path).parent_path());
    std::ofstream file(HostPathOf(path), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << ToUtf8(path);
}

std::string BigEndian(std::uint64_t value, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

std::string Replaced(std::string bytes, std::size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
}

std::string WithBoxSize(const std::string& bytes, std::size_t boxAt, std::uint32_t size) {
    return Replaced(bytes, boxAt, BigEndian(size, 4));
}

std::string CutAt(std::string bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// ffmpeg leaves the 8-byte free box before mdat so that mdat can take a
// 64-bit size in its place: the two headers become one of 16 bytes.
std::string WithLargeMdatSize(std::uint64_t size) {
    return Replaced(FfmpegClip(), 32, BigEndian(1, 4) + "mdat" + BigEndian(size, 8));
}

struct ClipCase {
    const char* what;
    std::string bytes;
    ClipCondition condition;
};

TEST(ClipCheck, SoundOnlyWhenTheTopLevelBoxesTileTheFileWithAMovieBox) {
    const std::string clip = FfmpegClip();
    const std::string fastStart = FfmpegFastStartClip();
    ASSERT_EQ(clip.size(), 2095u);
    ASSERT_EQ(clip.substr(1318, 4), "moov");
    ASSERT_EQ(fastStart.substr(825, 4), "mdat");

    const std::uint64_t mdatSize = 1274;
    const std::string movie = clip.substr(1314);
    const ClipCase cases[] = {
        {"ffmpeg's clip", clip, ClipCondition::Intact},
        {"moov before mdat (fast start)", fastStart, ClipCondition::Intact},
        {"mdat of size 0, running to the end", WithBoxSize(fastStart, 821, 0), ClipCondition::Intact},
        {"mdat of size 0 swallows the moov after it", WithBoxSize(clip, 40, 0), ClipCondition::Damaged},
        {"64-bit mdat size", WithLargeMdatSize(mdatSize + 8), ClipCondition::Intact},
        {"64-bit mdat size one too long", WithLargeMdatSize(mdatSize + 9), ClipCondition::Damaged},
        {"64-bit size below its 16-byte header", WithLargeMdatSize(8), ClipCondition::Damaged},
        {"64-bit size 0", WithLargeMdatSize(0), ClipCondition::Damaged},
        // Both would tile the file if a size below the header passed.
        {"moov with a 64-bit size below its header", BigEndian(1, 4) + "moov" + BigEndian(8, 8),
         ClipCondition::Damaged},
        {"4-byte box before a moov", BigEndian(4, 4) + BigEndian(12, 4) + "moov" + "pad!", ClipCondition::Damaged},
        {"64-bit size that wraps the offset round", WithLargeMdatSize(~std::uint64_t{0}), ClipCondition::Damaged},
        {"64-bit size cut off", CutAt(WithLargeMdatSize(mdatSize + 8), 44), ClipCondition::Damaged},
        // The first read takes 48 bytes: these headers reach past it.
        {"header across the end of the first read", BigEndian(41, 4) + "ftyp" + std::string(33, 'x') + movie,
         ClipCondition::Intact},
        {"64-bit size across the end of the first read",
         BigEndian(36, 4) + "ftyp" + std::string(28, 'x') + BigEndian(1, 4) + "moov" + BigEndian(movie.size() + 8, 8) +
             movie.substr(8),
         ClipCondition::Intact},
        {"cut inside the first header", CutAt(clip, 7), ClipCondition::Damaged},
        {"cut after the first header", CutAt(clip, 8), ClipCondition::Damaged},
        {"cut after ftyp", CutAt(clip, 32), ClipCondition::Damaged},
        {"cut inside the mdat header", CutAt(clip, 44), ClipCondition::Damaged},
        {"cut inside mdat", CutAt(clip, 1000), ClipCondition::Damaged},
        {"cut right after mdat: no moov", CutAt(clip, 1314), ClipCondition::Damaged},
        {"cut inside the moov header", CutAt(clip, 1319), ClipCondition::Damaged},
        {"one byte short", CutAt(clip, clip.size() - 1), ClipCondition::Damaged},
        {"fast start cut inside its first frame", CutAt(fastStart, 1500), ClipCondition::Damaged},
        {"no moov (renamed)", Replaced(clip, 1318, "free"), ClipCondition::Damaged},
        {"moov one byte longer than the file", WithBoxSize(clip, 1314, 782), ClipCondition::Damaged},
        {"free box shorter than its header", WithBoxSize(clip, 32, 7), ClipCondition::Damaged},
        {"free box of size 1 with no room for a 64-bit size", WithBoxSize(CutAt(clip, 40), 32, 1),
         ClipCondition::Damaged},
        {"trailing junk shorter than a header", clip + "end", ClipCondition::Damaged},
        {"trailing junk", clip + "trailing junk!!!", ClipCondition::Damaged},
        {"empty file", "", ClipCondition::Empty},
    };
    TestTree tree;
    int number = 0;
    for (const ClipCase& c : cases) {
        const std::u16string path = tree.Path(Ascii(std::to_string(++number) + ".mp4"));
        WriteBytes(path, c.bytes);
        EXPECT_EQ(CheckClip(path).condition, c.condition) << c.what;
    }
}

// A clip whose moov box comes first, cut inside its mdat box, is merged for
// the video samples whose bytes it holds whole; cut anywhere before that,
// it stays damaged. The samples' ends are those ffprobe lists (see
// clips/make-clips.sh); each video frame lasts 1024 ticks of 10240.
TEST(ClipCheck, AMoovFirstClipCutInsideItsMdatIsCutShortWithTheFramesItHolds) {
    const std::string clip = FixtureClip("h264-aac-faststart.mp4");
    ASSERT_EQ(clip.size(), 5379u);
    ASSERT_EQ(clip.substr(36, 4), "moov");
    ASSERT_EQ(clip.substr(1678, 4), "mdat");
    const struct {
        std::size_t length;
        ClipCondition condition;
        std::uint64_t keptFrames;
    } cuts[] = {
        {1000, ClipCondition::Damaged, 0},   // inside the moov box
        {1665, ClipCondition::Damaged, 0},   // its last byte missing
        {1670, ClipCondition::Damaged, 0},   // inside the free box
        {1680, ClipCondition::Damaged, 0},   // inside the mdat header
        {1682, ClipCondition::Damaged, 0},   // right after it: no sample
        {2992, ClipCondition::Damaged, 0},   // the first frame one byte short
        {2993, ClipCondition::CutShort, 1},  // the first frame whole
        {3379, ClipCondition::CutShort, 2},  // the third one byte short
        {3380, ClipCondition::CutShort, 3},  //
        {4000, ClipCondition::CutShort, 5},  // between frames, inside sound
        {4544, ClipCondition::CutShort, 5},  // a large frame one byte short
        {4545, ClipCondition::CutShort, 6},  //
        {5035, ClipCondition::CutShort, 10}, // every frame, not all the sound
        {5378, ClipCondition::CutShort, 10}, // one byte short
        {5379, ClipCondition::Intact, 0},    // whole
    };
    TestTree tree;
    for (const auto& cut : cuts) {
        const std::u16string path = tree.Path(Ascii(std::to_string(cut.length) + ".mp4"));
        WriteBytes(path, CutAt(clip, cut.length));
        const ClipCheckResult result = CheckClip(path);
        EXPECT_EQ(result.condition, cut.condition) << "cut at " << cut.length;
        const ClipLength length =
            cut.condition == ClipCondition::CutShort ? ClipLength{10240, cut.keptFrames * 1024, 10240}
            : cut.condition == ClipCondition::Intact ? ClipLength{10240, 10240, 10240}
                                                     : ClipLength{};
        EXPECT_EQ(result.length, length) << "cut at " << cut.length << ": kept " << result.length.keptTicks << " of "
                                         << result.length.wholeTicks << " at " << result.length.timeScale;
        // It is merged, and so grouped by its streams as a whole clip is.
        if (cut.condition != ClipCondition::Damaged) {
            EXPECT_EQ(result.format, CheckClipBoxes(clip.size(),
                                                    [&](std::uint64_t offset, std::span<unsigned char> b) {
                                                        clip.copy(reinterpret_cast<char*>(b.data()), b.size(), offset);
                                                        return true;
                                                    })
                                         .format)
                << "cut at " << cut.length;
        }
    }
}

// A camera's clip: its mdat box grown by some megabytes of nothing.
std::string WithLongMdat(std::string bytes) {
    constexpr std::uint64_t kGrowth = 4 << 20;
    const std::size_t at = bytes.find("mdat") - 4;
    const bool large = bytes.substr(at, 4) == BigEndian(1, 4);
    const std::size_t sizeAt = large ? at + 8 : at;
    const int sizeBytes = large ? 8 : 4;
    std::uint64_t size = 0;
    for (int i = 0; i < sizeBytes; ++i)
        size = (size << 8) | static_cast<unsigned char>(bytes[sizeAt + static_cast<std::size_t>(i)]);
    bytes.replace(sizeAt, static_cast<std::size_t>(sizeBytes), BigEndian(size + kGrowth, sizeBytes));
    return bytes.insert(at + (large ? 16 : 8), kGrowth, '\0');
}

// The check costs a few reads per clip, and reads a few headers and the
// beginning of each track, never the mdat box nor the sample tables: its
// first bytes, the header of the box after them, and a step of the moov box
// per track, the first of which, at the end of the file, comes with the
// moov box's header.
TEST(ClipCheck, ReadsTheStartAndTheBeginningOfEachTrack) {
    const struct {
        const char* what;
        std::string bytes;
        int reads;
    } clips[] = {
        {"ffmpeg's clip", FfmpegClip(), 2},
        {"fast start", FfmpegFastStartClip(), 3},
        {"64-bit mdat size", WithLargeMdatSize(1274 + 8), 2},
        {"sound", FixtureClip("h264-aac.mp4"), 3},
        {"sound, fast start", FixtureClip("h265-aac-faststart.mp4"), 4},
    };
    for (const auto& clip : clips) {
        const std::string bytes = WithLongMdat(clip.bytes);
        int reads = 0;
        std::uint64_t bytesRead = 0;
        const ReadAt readAt = [&](std::uint64_t offset, std::span<unsigned char> buffer) {
            ++reads;
            bytesRead += buffer.size();
            if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
            bytes.copy(reinterpret_cast<char*>(buffer.data()), buffer.size(), offset);
            return true;
        };
        EXPECT_EQ(CheckClipBoxes(bytes.size(), readAt).condition, ClipCondition::Intact) << clip.what;
        EXPECT_LE(reads, clip.reads) << clip.what;
        EXPECT_LE(bytesRead, 64 + (clip.reads - 1) * kMovieStep) << clip.what;
    }
}

TEST(ClipCheck, NoFileOfThatNameIsMissing) {
    TestTree tree;
    WriteBytes(tree.Path(u"Veranda – Вход\\2019Y07M18D08H\\39M00S.mp4"), FfmpegClip());
    tree.Folder(u"Porch\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"Porch\\notes.txt");
    const struct {
        const char16_t* path;
        ClipCondition condition;
    } cases[] = {
        {u"Veranda – Вход\\2019Y07M18D08H\\39M00S.mp4", ClipCondition::Intact},
        {u"Veranda – Вход\\2019Y07M18D08H\\40M00S.mp4", ClipCondition::Missing},
        {u"Porch\\2019Y07M18D09H\\00M00S.mp4", ClipCondition::Missing}, // no such folder
        {u"Porch\\2019Y07M18D08H\\39M00S.mp4", ClipCondition::Missing}, // a folder
        {u"Porch\\notes.txt\\00M00S.mp4", ClipCondition::Missing},      // a file on the way
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckClip(tree.Path(c.path)).condition, c.condition) << ToUtf8(c.path);
    }
}

TEST(ClipCheck, AClipThatCannotBeOpenedIsUnreadable) {
    TestTree tree;
    const std::u16string path = tree.Path(u"2019Y07M18D08H\\39M00S.mp4");
    WriteBytes(path, FfmpegClip());
    EXPECT_EQ(CheckClipWhileUnreadable(path), ClipCondition::Unreadable);
    EXPECT_EQ(CheckClip(path).condition, ClipCondition::Intact);
}

} // namespace
} // namespace orvalen
