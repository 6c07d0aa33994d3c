// Fragmented clips as Debian's ffmpeg writes them (clips/make-clips.sh):
// their length read from their fragments, and a clip cut at any offset
// after its "moov" box keeps exactly the samples that lie wholly in it.
#include "ClipCheck.h"
#include "ClipFixtures.h"
#include "ClipSamples.h"
#include "FragmentCut.h"
#include "Mp4Boxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvalen {
namespace {

ClipCheckResult CheckBytes(const std::string& bytes) {
    const ReadAt readAt = [&bytes](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return true;
    };
    return CheckClipBoxes(bytes.size(), readAt);
}

std::uint64_t Big(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct TopBox {
    std::string type;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The top-level boxes of a whole clip (ffmpeg writes 32-bit sizes).
std::vector<TopBox> TopBoxes(const std::string& bytes) {
    std::vector<TopBox> boxes;
    for (std::uint64_t at = 0; at + 8 <= bytes.size();) {
        const std::uint64_t size = Big(bytes, at, 4);
        boxes.push_back({bytes.substr(at, 4 + 4).substr(4), at, size});
        at += size;
    }
    return boxes;
}

constexpr FourCC kVideo{'v', 'i', 'd', 'e'};

struct FragmentedCase {
    const char* file;
    std::uint64_t videoTicks; // as ffprobe reads the video's length, at 10240 ticks a second
    std::size_t videoSamples; // as ffprobe counts its packets
    std::size_t tracks;
};

constexpr FragmentedCase kCases[] = {
    {"frag-h264-aac-moof.mp4", 20480, 20, 2},
    {"frag-h264-alaw.mp4", 20480, 20, 2},
    {"frag-h265.mp4", 30720, 30, 1},
    {"frag-cmaf-h264-aac.mp4", 20480, 20, 2},
    {"frag-h265-aac-moof.mp4", 20480, 20, 2},
    // The first fragment in the moov box's tables, its first frame stated
    // 2335 ticks long: 2.128 s (see make-clips.sh).
    {"frag-first-in-moov.mp4", 21791, 20, 2},
};

TEST(FragmentedClip, IsAsLongAsTheSamplesOfItsFragments) {
    for (const FragmentedCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string clip = FixtureClip(c.file);
        const ClipCheckResult checked = CheckBytes(clip);
        EXPECT_EQ(checked.condition, ClipCondition::Intact);
        EXPECT_TRUE(checked.fragmented);
        EXPECT_EQ(checked.length, (ClipLength{10240, c.videoTicks, c.videoTicks}));
        ASSERT_EQ(checked.format.tracks.size(), c.tracks);

        const ClipSamplesRead read = ReadClipSamples(clip);
        ASSERT_EQ(read.condition, ClipCondition::Intact);
        EXPECT_TRUE(read.fragmented);
        ASSERT_EQ(read.tracks.size(), c.tracks);
        EXPECT_EQ(read.tracks[0].handler, kVideo);
        EXPECT_EQ(read.tracks[0].samples.size(), c.videoSamples);
        for (const TrackSamples& track : read.tracks) {
            EXPECT_NE(track.trackId, 0u);
            for (const ClipSample& sample : track.samples)
                EXPECT_LE(sample.offset + sample.size, clip.size());
        }
    }
}

// At every cut from the end of the "moov" box on: the samples kept, of the
// video, are those of the whole "moof" boxes before the cut whose bytes end
// before it; a clip that keeps no picture is damaged, one whose boxes tile
// what is left with every sample inside is intact, any other cut short.
TEST(FragmentedClip, CutAnywhereKeepsExactlyTheSamplesWhollyInside) {
    for (const char* file :
         {"frag-h264-aac-moof.mp4", "frag-h264-alaw.mp4", "frag-h265.mp4", "frag-first-in-moov.mp4"}) {
        SCOPED_TRACE(file);
        const std::string clip = FixtureClip(file);
        const std::vector<TopBox> boxes = TopBoxes(clip);
        const ClipSamplesRead whole = ReadClipSamples(clip);
        ASSERT_EQ(whole.condition, ClipCondition::Intact);
        std::uint64_t movieEnd = 0;
        for (const TopBox& box : boxes)
            if (box.type == "moov") movieEnd = box.offset + box.size;
        // The end of the "moof" box that lists a sample: each fragment's
        // samples lie after its moof, before the next one.
        const auto listedBy = [&boxes](const ClipSample& sample) {
            std::uint64_t moofEnd = 0;
            for (const TopBox& box : boxes)
                if (box.type == "moof" && box.offset < sample.offset) moofEnd = box.offset + box.size;
            return moofEnd;
        };
        for (std::uint64_t length = movieEnd; length < clip.size(); ++length) {
            SCOPED_TRACE(length);
            std::uint64_t kept = 0;
            std::uint64_t listed = 0;
            bool allInside = true;
            for (std::size_t t = 0; t < whole.tracks.size(); ++t) {
                for (const ClipSample& sample : whole.tracks[t].samples) {
                    if (listedBy(sample) > length) continue;
                    const bool inside = sample.offset + sample.size <= length;
                    allInside = allInside && inside;
                    if (t > 0) continue;
                    listed += sample.duration;
                    if (inside) kept += sample.duration;
                }
            }
            bool tiles = false;
            for (const TopBox& box : boxes)
                tiles = tiles || box.offset + box.size == length;
            const ClipCheckResult checked = CheckBytes(clip.substr(0, length));
            if (kept == 0) {
                EXPECT_EQ(checked.condition, ClipCondition::Damaged);
                continue;
            }
            EXPECT_EQ(checked.length, (ClipLength{10240, kept, listed}));
            if (tiles && allInside) {
                EXPECT_EQ(checked.condition, ClipCondition::Intact);
            } else {
                EXPECT_EQ(checked.condition, ClipCondition::CutShort);
            }
        }
    }
}

// A writer that states the whole movie's length in "mehd" (in mvex, in the
// time scale of mvhd): a clip of it cut short is as long as that, and keeps
// what lies wholly inside; whole, it is as long as its samples.
TEST(FragmentedClip, ACutClipIsAsLongAsItsMovieExtendsHeaderStates) {
    // frag-h264-aac-moof.mp4 with a mehd box of 2500 ms at the end of its
    // mvex box (at 1087, 72 bytes), the udta box after it (61 bytes) made
    // a free box 16 bytes shorter, so that nothing after it moves.
    std::string clip = FixtureClip("frag-h264-aac-moof.mp4");
    ASSERT_EQ(clip.substr(1091, 4), "mvex");
    ASSERT_EQ(clip.substr(1163, 4), "udta");
    const auto be32 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
                           static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
    };
    const std::string mehd = be32(16) + "mehd" + be32(0) + be32(2500);
    clip.replace(1087, 4, be32(72 + 16));
    clip.replace(1159, 61, mehd + be32(45) + "free" + std::string(37, '\0'));
    ASSERT_EQ(clip.size(), FixtureClip("frag-h264-aac-moof.mp4").size());

    const ClipCheckResult whole = CheckBytes(clip);
    EXPECT_EQ(whole.condition, ClipCondition::Intact);
    EXPECT_EQ(whole.length, (ClipLength{10240, 20480, 20480}));

    const ClipCheckResult cut = CheckBytes(clip.substr(0, clip.size() * 55 / 100));
    const ClipCheckResult unstated =
        CheckBytes(FixtureClip("frag-h264-aac-moof.mp4").substr(0, clip.size() * 55 / 100));
    EXPECT_EQ(cut.condition, ClipCondition::CutShort);
    EXPECT_EQ(cut.length.keptTicks, unstated.length.keptTicks);
    EXPECT_LT(unstated.length.wholeTicks, 25600u);
    EXPECT_EQ(cut.length.wholeTicks, 25600u); // 2.5 s at 10240 ticks a second
}

// The copy that ffmpeg is given of a clip cut anywhere after its "moov"
// box: an intact fragmented clip whose samples are exactly those of the
// cut clip that lie wholly inside it, each at its place with its bytes, as
// long as the check counts the cut clip's kept length.
TEST(FragmentedClip, TheCopyOfACutClipListsExactlyItsWholeSamples) {
    for (const char* file : {"frag-h264-aac-moof.mp4", "frag-h264-alaw.mp4", "frag-cmaf-h264-aac.mp4"}) {
        SCOPED_TRACE(file);
        const std::string clip = FixtureClip(file);
        const ClipSamplesRead whole = ReadClipSamples(clip);
        std::uint64_t movieEnd = 0;
        for (const TopBox& box : TopBoxes(clip))
            if (box.type == "moov") movieEnd = box.offset + box.size;
        for (std::uint64_t length = movieEnd; length < clip.size(); ++length) {
            SCOPED_TRACE(length);
            const std::string cut = clip.substr(0, length);
            const ClipCheckResult checked = CheckBytes(cut);
            const std::optional<FragmentCutCopy> copy = WholeSamplesCopy(cut);
            ASSERT_TRUE(copy);
            if (checked.condition != ClipCondition::CutShort) continue;
            EXPECT_EQ(copy->keptTicks, checked.length.keptTicks);
            const ClipCheckResult copyChecked = CheckBytes(copy->bytes);
            EXPECT_EQ(copyChecked.condition, ClipCondition::Intact);
            EXPECT_EQ(copyChecked.length.wholeTicks, checked.length.keptTicks);
            const ClipSamplesRead read = ReadClipSamples(copy->bytes);
            ASSERT_EQ(read.condition, ClipCondition::Intact);
            ASSERT_EQ(read.tracks.size(), whole.tracks.size());
            for (std::size_t t = 0; t < whole.tracks.size(); ++t) {
                std::vector<ClipSample> wanted;
                for (const ClipSample& sample : whole.tracks[t].samples)
                    if (sample.offset + sample.size <= length) wanted.push_back(sample);
                EXPECT_EQ(read.tracks[t].samples, wanted);
                for (const ClipSample& sample : read.tracks[t].samples)
                    EXPECT_EQ(copy->bytes.substr(sample.offset, sample.size), clip.substr(sample.offset, sample.size));
            }
        }
    }
}

} // namespace
} // namespace orvalen
