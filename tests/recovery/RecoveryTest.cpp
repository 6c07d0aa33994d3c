// The rebuilding plan on real clips of clips/make-clips.sh, cut as a power
// loss leaves them: the "moov" box never written, the "mdat" box's size
// still 0, the file ending wherever the writing stopped.
#include "ClipFixtures.h"
#include "NalScanner.h"
#include "RecoveryPlan.h"
#include "RecoveryReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvalen {
namespace {

// Where each frame of a fixture lies, as its own sample tables tell
// (ffprobe -show_entries packet=pos,size,flags), in decoding order.
struct FixtureFrame {
    std::uint64_t offset;
    std::uint64_t size;
    bool key;
};

struct Fixture {
    const char* file;
    std::uint64_t mdatOffset;
    std::uint64_t mdatSize;
    VideoCoding coding;
    std::vector<FixtureFrame> frames;
};

const std::vector<Fixture>& VideoOnlyFixtures() {
    static const std::vector<Fixture> fixtures{
        {"ffmpeg-clip.mp4", 40, 1274, VideoCoding::H264, {{48, 1226, true}, {1274, 40, false}}},
        {"h265.mp4", 36, 540, VideoCoding::H265, {{44, 492, true}, {536, 40, false}}},
    };
    return fixtures;
}

void PutBigEndian32(std::string& bytes, std::uint64_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The clip as a power loss at byte `cut` leaves it: what lies before the
// cut, with the "mdat" box's size field at 0 or, for a writer that
// reserved it, as it was.
std::string Cut(const std::string& clip, std::uint64_t mdatOffset, std::uint64_t cut, bool sizeZero = true) {
    std::string bytes = clip.substr(0, cut);
    if (sizeZero) PutBigEndian32(bytes, mdatOffset, 0);
    return bytes;
}

// A stream of NAL units, each behind a 4-byte length, of the given
// headers and payloads.
std::string NalStream(std::initializer_list<std::string> units) {
    std::string stream;
    for (const auto& unit : units) {
        std::string length(4, '\0');
        PutBigEndian32(length, 0, static_cast<std::uint32_t>(unit.size()));
        stream += length + unit;
    }
    return stream;
}

// Picture boundaries the fixtures do not show: delimiters and parameter
// sets before a picture, pictures of several slices, units that stay with
// the picture before them.
TEST(NalScannerTest, SplitsPicturesAtTheirFirstUnits) {
    using namespace std::string_literals;
    // H.264: AUD 0x09, SPS 0x67, PPS 0x68, IDR slice 0x65, slice 0x41,
    // filler 0x0C; a slice byte with its top bit set has first_mb_in_slice 0.
    const auto aud = "\x09\xF0"s, sps = "\x67\x42"s, pps = "\x68\xCE"s;
    const auto idrFirst = "\x65\x88\x01"s, idrMore = "\x65\x40\x01"s;
    const auto first = "\x41\x9A\x01"s, more = "\x41\x20\x01"s, filler = "\x0C\xFF"s;
    const auto h264 = NalStream({aud, sps, pps, idrFirst, idrMore, first, more, filler, aud, first});
    NalScanner scanner(h264, 0, VideoCoding::H264, 4);
    const struct {
        std::uint64_t offset, size;
        bool key;
    } expected[]{{0, 6 + 6 + 6 + 7 + 7, true}, {32, 7 + 7 + 6, false}, {52, 6 + 7, false}};
    for (const auto& picture : expected) {
        const auto found = scanner.NextPicture();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->offset, picture.offset);
        EXPECT_EQ(found->size, picture.size);
        EXPECT_EQ(found->key, picture.key);
    }
    EXPECT_FALSE(scanner.NextPicture());
    EXPECT_EQ(scanner.Stop(), ScanStop::EndOfData);

    // A picture that begins with a slice that is not its first is not
    // whole; nor is one of units without a slice.
    const auto noFirst = NalStream({more, first});
    NalScanner noFirstSlice(noFirst, 0, VideoCoding::H264, 4);
    EXPECT_FALSE(noFirstSlice.NextPicture());
    EXPECT_EQ(noFirstSlice.Stop(), ScanStop::UnknownBytes);

    // H.265: VPS 0x40 0x01, IDR_W_RADL 0x26 0x01, TRAIL_R 0x02 0x01,
    // suffix SEI 0x50 0x01; the first bit after the header is
    // first_slice_segment_in_pic_flag.
    const auto vps = "\x40\x01\x0C"s, irap = "\x26\x01\xAF"s, irapMore = "\x26\x01\x20"s;
    const auto trail = "\x02\x01\xD0"s, suffix = "\x50\x01\x05"s;
    const auto h265 = NalStream({vps, irap, irapMore, suffix, trail, suffix});
    NalScanner hevc(h265, 0, VideoCoding::H265, 4);
    const auto key = hevc.NextPicture();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size, 4u * 7);
    EXPECT_TRUE(key->key);
    const auto next = hevc.NextPicture();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->offset, 28u);
    EXPECT_EQ(next->size, 2u * 7);
    EXPECT_FALSE(next->key);
    // A layer other than 0 is no unit the camera wrote.
    const auto otherLayer = NalStream({"\x26\x09\xAF"s});
    NalScanner layered(otherLayer, 0, VideoCoding::H265, 4);
    EXPECT_FALSE(layered.NextPicture());
    EXPECT_EQ(layered.Stop(), ScanStop::UnknownBytes);
}

TEST(RecoveryReferenceTest, TellsCodingTimingAndSound) {
    const auto h264 = ReadRecoveryReference(FfmpegClip());
    ASSERT_TRUE(h264);
    EXPECT_EQ(h264->coding, VideoCoding::H264);
    EXPECT_EQ(std::string(h264->videoEntry.data(), 4), "avc1");
    EXPECT_EQ(h264->nalLengthSize, 4);
    EXPECT_EQ(h264->videoTimeScale, 10240u);
    EXPECT_EQ(h264->frameDuration, 1024u);
    EXPECT_EQ(h264->sound, ReferenceSound::None);
    EXPECT_EQ(h264->videoDescriptions.substr(4, 4), "stsd");

    const auto h265 = ReadRecoveryReference(FixtureClip("h265.mp4"));
    ASSERT_TRUE(h265);
    EXPECT_EQ(h265->coding, VideoCoding::H265);
    EXPECT_EQ(std::string(h265->videoEntry.data(), 4), "hev1");
    EXPECT_EQ(h265->nalLengthSize, 4);

    // AAC frames have sizes of their own: the layout is followed, each
    // frame read for its length.
    const auto aac = ReadRecoveryReference(FixtureClip("h264-aac.mp4"));
    ASSERT_TRUE(aac);
    EXPECT_EQ(aac->sound, ReferenceSound::VariableSize);
    EXPECT_EQ(std::string(aac->soundEntry.data(), 4), "mp4a");
    EXPECT_EQ(aac->soundDescriptions.substr(4, 4), "stsd");
    EXPECT_FALSE(aac->layout.empty());
    EXPECT_FALSE(aac->compositionOffsets);

    // A clip cut before its moov box is no reference.
    EXPECT_FALSE(ReadRecoveryReference(Cut(FfmpegClip(), 40, 1314)));
}

// The property: cut anywhere inside the mdat box, the frames found are
// exactly the frames whose bytes lie wholly before the cut, and with none
// there is no plan.
TEST(RecoveryPlanTest, FindsExactlyTheWholeFramesAtEveryCut) {
    for (const auto& fixture : VideoOnlyFixtures()) {
        const auto clip = FixtureClip(fixture.file);
        const auto reference = ReadRecoveryReference(clip);
        ASSERT_TRUE(reference) << fixture.file;
        const auto mdatEnd = fixture.mdatOffset + fixture.mdatSize;
        for (const bool sizeZero : {true, false}) {
            for (auto cut = fixture.mdatOffset + 8; cut <= mdatEnd; ++cut) {
                SCOPED_TRACE(std::string(fixture.file) + " cut at " + std::to_string(cut) +
                             (sizeZero ? ", size 0" : ", size kept"));
                std::vector<FixtureFrame> whole;
                for (const auto& frame : fixture.frames)
                    if (frame.offset + frame.size <= cut) whole.push_back(frame);
                const auto plan = PlanRecovery(*reference, Cut(clip, fixture.mdatOffset, cut, sizeZero));
                if (whole.empty()) {
                    EXPECT_FALSE(plan);
                    continue;
                }
                ASSERT_TRUE(plan);
                EXPECT_EQ(plan->dataOffset, fixture.mdatOffset + 8);
                ASSERT_EQ(plan->frames.size(), whole.size());
                for (std::size_t i = 0; i < whole.size(); ++i) {
                    EXPECT_EQ(plan->frames[i].offset, whole[i].offset);
                    EXPECT_EQ(plan->frames[i].size, whole[i].size);
                    EXPECT_EQ(plan->frames[i].key, whole[i].key);
                }
                EXPECT_EQ(plan->keptTicks, whole.size() * reference->frameDuration);
                EXPECT_TRUE(plan->sound.empty());
                const bool atFrameEnd = whole.back().offset + whole.back().size == cut;
                EXPECT_EQ(plan->stop, atFrameEnd ? ScanStop::EndOfData : ScanStop::PartFrame);
            }
        }
    }
}

// The sound chunks of the fixture with A-law sound, as its sample tables
// place them.
struct FixtureSound {
    std::uint64_t offset;
    std::uint64_t size;
};

const std::vector<FixtureSound>& AlawSound() {
    static const std::vector<FixtureSound> sound{{1512, 1024}, {2548, 1024}, {3584, 1952}};
    return sound;
}

// With sound of fixed size between the picture chunks, a cut anywhere
// keeps the frames and the sound chunks whose bytes are whole.
TEST(RecoveryPlanTest, FollowsTheReferencesLayoutOfFixedSizeSound) {
    const Fixture fixture{
        "h264-alaw.mp4",
        28,
        5508,
        VideoCoding::H264,
        {{36, 1311, true}, {1347, 132, false}, {1479, 33, false}, {2536, 12, false}, {3572, 12, false}}};
    const auto clip = FixtureClip(fixture.file);
    const auto reference = ReadRecoveryReference(clip);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->sound, ReferenceSound::FixedSize);
    EXPECT_EQ(std::string(reference->soundEntry.data(), 4), "alaw");
    const auto mdatEnd = fixture.mdatOffset + fixture.mdatSize;
    for (auto cut = fixture.mdatOffset + 8; cut <= mdatEnd; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::vector<FixtureFrame> whole;
        for (const auto& frame : fixture.frames)
            if (frame.offset + frame.size <= cut) whole.push_back(frame);
        const auto plan = PlanRecovery(*reference, Cut(clip, fixture.mdatOffset, cut));
        if (whole.empty()) {
            EXPECT_FALSE(plan);
            continue;
        }
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->frames.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(plan->frames[i].offset, whole[i].offset);
            EXPECT_EQ(plan->frames[i].size, whole[i].size);
        }
        std::vector<FixtureSound> wholeSound;
        for (const auto& chunk : AlawSound())
            if (chunk.offset + chunk.size <= cut) wholeSound.push_back(chunk);
        ASSERT_EQ(plan->sound.size(), wholeSound.size());
        for (std::size_t i = 0; i < wholeSound.size(); ++i) {
            EXPECT_EQ(plan->sound[i].offset, wholeSound[i].offset);
            EXPECT_EQ(plan->sound[i].size, wholeSound[i].size);
        }
        // The data ends just after a frame or a sound chunk, or inside one.
        const bool atFrameEnd = whole.back().offset + whole.back().size == cut;
        const bool atSoundEnd = !wholeSound.empty() && wholeSound.back().offset + wholeSound.back().size == cut;
        EXPECT_EQ(plan->stop, atFrameEnd || atSoundEnd ? ScanStop::EndOfData : ScanStop::PartFrame);
    }
}

// Bytes where the layout expects a picture chunk but that hold no NAL
// unit end the plan there: what comes after them is not guessed.
TEST(RecoveryPlanTest, EndsWhereNeitherPictureNorSoundFits) {
    const auto clip = FixtureClip("h264-alaw.mp4");
    const auto reference = ReadRecoveryReference(clip);
    ASSERT_TRUE(reference);
    auto damaged = Cut(clip, 28, 5536);
    std::fill(damaged.begin() + 2536, damaged.begin() + 2548, '\xFF');
    const auto plan = PlanRecovery(*reference, damaged);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->frames.size(), 3u);
    ASSERT_EQ(plan->sound.size(), 1u);
    EXPECT_EQ(plan->stop, ScanStop::UnknownBytes);
    EXPECT_EQ(plan->stopOffset, 2536u);
}

// Clips that stay damaged: no frame of the reference's coding, or no cut
// clip at all.
TEST(RecoveryPlanTest, PlansNothingWithoutAWholeFrameOfTheReferencesCoding) {
    const auto h264Clip = FfmpegClip();
    const auto h265Clip = FixtureClip("h265.mp4");
    const auto h264 = ReadRecoveryReference(h264Clip);
    const auto h265 = ReadRecoveryReference(h265Clip);
    ASSERT_TRUE(h264 && h265);

    std::string shortMdat = Cut(h264Clip, 40, 1314);
    PutBigEndian32(shortMdat, 40, 4);
    std::string zeros = Cut(h264Clip, 40, 1314);
    std::fill(zeros.begin() + 48, zeros.end(), '\0');
    const struct {
        const char* name;
        const RecoveryReference& reference;
        std::string clip;
    } cases[]{
        {"H.264 data, H.265 reference", *h265, Cut(h264Clip, 40, 1314)},
        {"H.265 data, H.264 reference", *h264, Cut(h265Clip, 36, 576)},
        {"an mdat of zeros", *h264, zeros},
        {"an mdat shorter than its header", *h264, shortMdat},
        {"a cut inside the first frame", *h264, Cut(h264Clip, 40, 600)},
        {"an intact clip", *h264, h264Clip},
        {"no mdat box", *h264, h264Clip.substr(0, 40)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PlanRecovery(c.reference, c.clip)) << c.name;
}

} // namespace
} // namespace orvalen
