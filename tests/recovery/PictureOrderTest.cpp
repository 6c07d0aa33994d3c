// The order in which pictures are shown, read from the slices of real
// clips of x264 and x265 (with and without B-frames, x265's open GOP with
// its CRA picture and leading pictures), against the order each clip's
// own tables ("ctts", the edit list) give; Exp-Golomb codes and the
// parameter sets that are refused.
#include "BitReader.h"
#include "NalScanner.h"
#include "PictureOrder.h"
#include "RebuildCases.h"
#include "RecoveryFixtures.h"
#include "RecoveryReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

// Each picture's place in the order shown, in decoding order, from its
// first slice's order count.
std::vector<std::uint64_t> PlacesFromSlices(const std::string& clip) {
    const auto reference = ReadRecoveryReference(clip);
    if (!reference) return {};
    const auto coding = ReadPictureOrderCoding(reference->coding, reference->videoConfiguration);
    EXPECT_EQ(coding.refusal, PictureOrderRefusal::None);
    PictureOrderCounter counter(coding);
    std::vector<PictureCount> counts;
    for (const auto& sample : TrackSamples(clip, "vide")) {
        NalScanner scanner(std::string_view(clip).substr(sample.offset, sample.size), 0, reference->coding,
                           reference->nalLengthSize);
        const auto picture = scanner.NextPicture();
        if (!picture) return {};
        const auto count = counter.Next(clip.substr(sample.offset + picture->sliceOffset, picture->sliceSize));
        if (!count) return {};
        counts.push_back(*count);
    }
    return PresentationPlaces(counts, OrderCountStep(counts)).value_or(std::vector<std::uint64_t>{});
}

TEST(PictureOrderTest, ReadsTheOrderInWhichRealSlicesAreShown) {
    using Places = std::vector<std::uint64_t>;
    const struct {
        const char* clip;
        Places firstTwenty; // as ffprobe shows the clip's packets' times
    } cases[]{
        // x264 without B-frames counts its pictures in decoding order
        // (pic_order_cnt_type 2); x265 counts them one by one.
        {"h264-aac.mp4", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"h265-aac.mp4", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // 3 B-frames, pyramid: the middle one is a reference.
        {"h264-b3-aac.mp4", {0, 4, 2, 1, 3, 8, 6, 5, 7, 9, 10, 14, 12, 11, 13, 18, 16, 15, 17, 19}},
        {"h264-b2-alaw.mp4", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 10, 13, 11, 12, 16, 14, 15, 19, 17, 18}},
        {"h264-b1-none.mp4", {0, 2, 1, 4, 3, 6, 5, 8, 7, 9, 10, 12, 11, 14, 13, 16, 15, 18, 17, 19}},
        // The CRA picture at 10 with leading pictures shown before it.
        {"h265-b4-aac.mp4", {0, 5, 3, 1, 2, 4, 10, 8, 6, 7, 9, 15, 13, 11, 12, 14, 19, 17, 16, 18}},
        {"h265-b4-none.mp4", {0, 5, 3, 1, 2, 4, 10, 8, 6, 7, 9, 15, 13, 11, 12, 14, 19, 17, 16, 18}},
        {"h265-b4-aac-ref.mp4", {0, 5, 3, 1, 2, 4, 10, 8, 6, 7, 9, 15, 13, 11, 12, 14, 19, 17, 16, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const auto clip = RecoveryClip(c.clip);
        const auto places = PlacesFromSlices(clip);
        ASSERT_EQ(places.size(), c.firstTwenty.size());
        EXPECT_EQ(places, c.firstTwenty);
        // And as the clip's own tables show them.
        const auto frame = ReadRecoveryReference(clip)->frameDuration;
        Places fromTables;
        for (const auto time : PresentationTimes(clip))
            fromTables.push_back(static_cast<std::uint64_t>(time) / frame);
        EXPECT_EQ(places, fromTables);
    }
}

// An avcC record of one baseline SPS and one PPS, the SPS's bits after
// profile, flags and level given.
std::string AvcRecord(std::string spsBits) {
    return std::string("\x01\x42\x00\x0A\xFF\xE1\x00\x06\x67\x42\x00\x0A", 12) + spsBits +
           std::string("\x01\x00\x02\x68\xC8", 5);
}

TEST(PictureOrderTest, ReadsTheParameterSetsAndRefusesOrderCountType1) {
    // sps_id 0, log2_max_frame_num 4, pic_order_cnt_type 0 with
    // log2_max_pic_order_cnt_lsb 4, 1 reference frame, no gaps, width and
    // height 1, frame_mbs_only: 1 1 1 1 1 0 1 1 | 1
    const auto type0 = ReadPictureOrderCoding(VideoCoding::H264, AvcRecord("\xFB\x80"));
    EXPECT_EQ(type0.refusal, PictureOrderRefusal::None);
    ASSERT_EQ(type0.sequenceSets.count(0), 1u);
    EXPECT_EQ(type0.sequenceSets.at(0).orderType, 0);
    EXPECT_EQ(type0.sequenceSets.at(0).orderLsbBits, 4);
    EXPECT_TRUE(type0.sequenceSets.at(0).frameMbsOnly);
    EXPECT_FALSE(type0.pictureSets.at(0).bottomFieldOrder);
    EXPECT_FALSE(type0.decodingOrder);
    // pic_order_cnt_type 1 (010): 1 1 010 1 00
    const auto type1 = ReadPictureOrderCoding(VideoCoding::H264, AvcRecord("\xD4\x00"));
    EXPECT_EQ(type1.refusal, PictureOrderRefusal::OrderCountType1);
    EXPECT_FALSE(PictureOrderCounter(type1).Next(std::string("\x65\x88\x80", 3)));
    // A record cut inside its SPS.
    EXPECT_EQ(ReadPictureOrderCoding(VideoCoding::H264, AvcRecord("\xFB\x80").substr(0, 10)).refusal,
              PictureOrderRefusal::NoParameterSets);
    EXPECT_EQ(ReadPictureOrderCoding(VideoCoding::H265, "").refusal, PictureOrderRefusal::NoParameterSets);
}

TEST(BitReaderTest, ReadsExpGolombCodes) {
    // 1 | 010 | 011 | 00100 | 0001000 | 010 | 011 | 00101 | 1...
    // The reader holds a view: the bytes outlive it.
    const std::string codes("\xA6\x41\x09\x97\xFF", 5);
    BitReader bits(codes);
    EXPECT_EQ(bits.ReadUnsignedExpGolomb(), 0u);
    EXPECT_EQ(bits.ReadUnsignedExpGolomb(), 1u);
    EXPECT_EQ(bits.ReadUnsignedExpGolomb(), 2u);
    EXPECT_EQ(bits.ReadUnsignedExpGolomb(), 3u);
    EXPECT_EQ(bits.ReadUnsignedExpGolomb(), 7u);
    EXPECT_EQ(bits.ReadSignedExpGolomb(), 1);
    EXPECT_EQ(bits.ReadSignedExpGolomb(), -1);
    EXPECT_EQ(bits.ReadSignedExpGolomb(), -2);
    EXPECT_FALSE(bits.Exhausted());
    // Zeros to the end: no code, and the reader says so.
    const std::string noCode(5, '\0');
    BitReader zeros(noCode);
    zeros.ReadUnsignedExpGolomb();
    EXPECT_TRUE(zeros.Exhausted());
}

} // namespace
} // namespace orvalen
