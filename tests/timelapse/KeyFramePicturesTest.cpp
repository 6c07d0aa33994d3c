// The key frames' rewriting on small real streams of libx264 and libx265:
// NAL units escaped and unescaped, an IDR slice's idr_pic_id set to ids of
// every length of code and read back with the rest of its header as it
// was, and set back to its own id, byte for byte the slice it was; key
// frames in a row made distinct, CRA pictures made BLA.
#include "H264IdrSlices.h"
#include "KeyFramePictures.h"
#include "NalBytes.h"
#include "TimelapseFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

// The NAL units of an Annex B stream.
std::vector<std::string> AnnexBUnits(const std::string& stream) {
    std::vector<std::string> units;
    std::size_t at = stream.find(std::string("\0\0\1", 3));
    while (at != std::string::npos) {
        const std::size_t start = at + 3;
        std::size_t next = stream.find(std::string("\0\0\1", 3), start);
        std::size_t end = next == std::string::npos ? stream.size() : next;
        // A four-byte start code's zero belongs to it, not to the unit.
        while (end > start && stream[end - 1] == '\0' && next != std::string::npos)
            --end;
        units.push_back(stream.substr(start, end - start));
        at = next;
    }
    return units;
}

std::string Sample(const std::vector<std::string>& units) {
    std::string sample;
    for (const std::string& unit : units) {
        for (int i = 3; i >= 0; --i)
            sample.push_back(static_cast<char>((unit.size() >> (8 * i)) & 0xFF));
        sample += unit;
    }
    return sample;
}

std::vector<std::string> SampleUnits(std::string_view sample) {
    std::vector<std::string> units;
    for (std::size_t at = 0; at + 4 <= sample.size();) {
        std::size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 8) | static_cast<unsigned char>(sample[at + i]);
        units.emplace_back(sample.substr(at + 4, size));
        at += 4 + size;
    }
    return units;
}

int H264Type(const std::string& unit) { return static_cast<unsigned char>(unit[0]) & 0x1F; }
int H265Type(const std::string& unit) { return (static_cast<unsigned char>(unit[0]) >> 1) & 0x3F; }

// The access units of an H.264 stream: a picture starts at its first slice
// (first_mb_in_slice 0, a lone 1 bit), with the parameter sets and SEI
// before it.
std::vector<std::vector<std::string>> H264Pictures(const std::vector<std::string>& units) {
    std::vector<std::vector<std::string>> pictures(1);
    bool slices = false;
    for (const std::string& unit : units) {
        const int type = H264Type(unit);
        const bool slice = type == 1 || type == 5;
        const bool starts = slice ? (static_cast<unsigned char>(unit[1]) & 0x80) != 0 : type != 9;
        if (slices && starts && (slice || type == 6 || type == 7 || type == 8)) {
            pictures.emplace_back();
            slices = false;
        }
        pictures.back().push_back(unit);
        slices = slices || slice;
    }
    return pictures;
}

TEST(NalBytes, EscapesWhatWouldReadAsAStartCode) {
    const struct {
        std::string rbsp, nal;
    } cases[] = {
        {std::string("\x65\0\0\0", 4), std::string("\x65\0\0\3\0\3", 6)},
        {std::string("\x65\0\0\1\x80", 5), std::string("\x65\0\0\3\1\x80", 6)},
        {std::string("\x65\0\0\3\x80", 5), std::string("\x65\0\0\3\3\x80", 6)},
        {std::string("\x65\0\0\4\x80", 5), std::string("\x65\0\0\4\x80", 5)},
        {std::string("\x65\0\0\0\0\0\x80", 7), std::string("\x65\0\0\3\0\0\3\0\x80", 9)},
        {std::string("\x65\x80", 2), std::string("\x65\x80", 2)},
        // cabac_zero_words end the RBSP in zeros: an 03 closes the unit.
        {std::string("\x65\x80\0\0", 4), std::string("\x65\x80\0\0\3", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RbspToNal(c.rbsp), c.nal);
        EXPECT_EQ(NalToRbsp(c.nal).substr(0, c.rbsp.size()), c.rbsp);
    }
}

class IdrSlices : public testing::TestWithParam<const char*> {};

TEST_P(IdrSlices, IdSetToAnyValueKeepsTheRestAndGoesBack) {
    const std::vector<std::string> units = AnnexBUnits(TimelapseStream(GetParam()));
    H264ParameterSets sets;
    std::size_t slices = 0;
    for (const std::string& unit : units) {
        ASSERT_TRUE(sets.Add(unit));
        if (H264Type(unit) != 5) continue;
        ++slices;
        const std::string rbsp = NalToRbsp(unit);
        const std::optional<IdrSliceHeader> header = ReadIdrSliceHeader(rbsp, sets);
        ASSERT_TRUE(header) << slices;
        const auto bits = [](const std::string& bytes, std::uint64_t from, std::uint64_t to) {
            std::string text;
            for (std::uint64_t at = from; at < to; ++at)
                text.push_back(((static_cast<unsigned char>(bytes[at / 8]) >> (7 - at % 8)) & 1) ? '1' : '0');
            return text;
        };
        // Codes of 1, 3, 5, 7, 9 and 31 bits.
        for (const std::uint32_t id : {0u, 1u, 2u, 3u, 6u, 7u, 14u, 255u, 65535u}) {
            const std::optional<std::string> rewritten = WithIdrPicId(unit, sets, id);
            ASSERT_TRUE(rewritten) << id;
            const std::string newRbsp = NalToRbsp(*rewritten);
            const std::optional<IdrSliceHeader> read = ReadIdrSliceHeader(newRbsp, sets);
            ASSERT_TRUE(read) << id;
            EXPECT_EQ(read->idrPicId, id);
            EXPECT_EQ(bits(newRbsp, 0, read->idStart), bits(rbsp, 0, header->idStart)) << id;
            EXPECT_EQ(bits(newRbsp, read->idEnd, read->end), bits(rbsp, header->idEnd, header->end)) << id;
            const std::optional<std::string> back = WithIdrPicId(*rewritten, sets, header->idrPicId);
            ASSERT_TRUE(back) << id;
            EXPECT_EQ(*back, unit) << GetParam() << " slice " << slices << " by way of id " << id;
        }
    }
    EXPECT_GE(slices, 4u);
}

INSTANTIATE_TEST_SUITE_P(Codings, IdrSlices,
                         testing::Values("cabac.h264", "cavlc.h264", "slices.h264", "deblock.h264"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// Every picture of these streams is an IDR picture; libx264 gives them the
// ids 0, 1, 0, 1, ... Shown as 0, 2, 1, 3, 3 they would repeat.
TEST(KeyFramePictures, H264KeyFramesInARowGetDistinctIds) {
    for (const char* stream : {"cabac.h264", "cavlc.h264", "slices.h264"}) {
        const std::vector<std::vector<std::string>> pictures = H264Pictures(AnnexBUnits(TimelapseStream(stream)));
        ASSERT_GE(pictures.size(), 4u) << stream;
        KeyFrameCoding coding;
        coding.codec = KeyFrameCodec::H264;
        KeyFramePictures shown(coding);
        H264ParameterSets sets;
        std::optional<std::uint32_t> previous;
        std::size_t rewritten = 0;
        for (const std::size_t p : {0, 2, 1, 3, 3}) {
            const std::string sample = Sample(pictures[p]);
            const KeyFrameBytes bytes = shown.Next(sample);
            ASSERT_EQ(bytes.refusal, TimelapseRefusal::None) << stream << " " << p;
            rewritten += bytes.rewritten ? 1 : 0;
            std::optional<std::uint32_t> id;
            for (const std::string& unit : SampleUnits(bytes.rewritten ? *bytes.rewritten : sample)) {
                ASSERT_TRUE(sets.Add(unit));
                if (H264Type(unit) != 5) continue;
                const std::optional<IdrSliceHeader> header = ReadIdrSliceHeader(NalToRbsp(unit), sets);
                ASSERT_TRUE(header);
                // Every slice of a picture carries the same id.
                if (id) {
                    EXPECT_EQ(header->idrPicId, *id) << stream;
                }
                id = header->idrPicId;
            }
            ASSERT_TRUE(id);
            EXPECT_NE(id, previous) << stream << " picture " << p;
            previous = id;
        }
        // 0, 0 -> 1, 1 -> 0, 1, 1 -> 0: only what repeated was rewritten.
        EXPECT_EQ(rewritten, 3u) << stream;
    }
}

TEST(KeyFramePictures, H265CraBecomesBlaAndIdrStays) {
    const std::vector<std::string> units = AnnexBUnits(TimelapseStream("cra.h265"));
    KeyFrameCoding coding;
    coding.codec = KeyFrameCodec::H265;
    KeyFramePictures shown(coding);
    std::size_t idr = 0, cra = 0;
    for (const std::string& unit : units) {
        const int type = H265Type(unit);
        if (type < 16 || type > 21) continue;
        const KeyFrameBytes bytes = shown.Next(Sample({unit}));
        ASSERT_EQ(bytes.refusal, TimelapseRefusal::None) << type;
        if (type == 21) {
            ++cra;
            ASSERT_TRUE(bytes.rewritten);
            const std::vector<std::string> out = SampleUnits(*bytes.rewritten);
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(H265Type(out[0]), 18); // BLA_N_LP
            EXPECT_EQ(out[0].substr(1), unit.substr(1));
            EXPECT_EQ(out[0][0] & 0x81, unit[0] & 0x81);
        } else {
            ++idr;
            EXPECT_FALSE(bytes.rewritten) << type;
        }
    }
    EXPECT_EQ(idr, 1u);
    EXPECT_GE(cra, 2u);
    // A picture that needs others is no key frame to show alone.
    for (const std::string& unit : units) {
        if (H265Type(unit) < 16) {
            EXPECT_EQ(shown.Next(Sample({unit})).refusal, TimelapseRefusal::NotIrap);
            break;
        }
    }
}

} // namespace
} // namespace orvalen
