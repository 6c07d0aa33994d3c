// The AAC frame reader on real frames of two encoders (the ADTS streams of
// aac/make-frames.sh, whose headers hold each frame's length) and on frames
// written bit by bit here for the syntax that neither encoder writes.
#include "AacFrameReader.h"
#include "AacTables.h"
#include "RecoveryFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvalen {
namespace {

// Every codebook is a complete prefix code: no codeword begins another,
// and every run of bits begins with one (the lengths fill Kraft's sum
// exactly). A wrong number in a table breaks one or the other.
TEST(AacTablesTest, EveryCodebookIsACompletePrefixCode) {
    for (int book = 0; book <= 11; ++book) {
        SCOPED_TRACE(book);
        const auto codewords = book == 0 ? AacScaleFactorCodewords() : AacSpectralCodewords(book);
        ASSERT_FALSE(codewords.empty());
        double sum = 0;
        for (std::size_t i = 0; i < codewords.size(); ++i) {
            sum += 1.0 / static_cast<double>(1u << codewords[i].length);
            for (std::size_t j = 0; j < codewords.size(); ++j) {
                if (i == j || codewords[j].length < codewords[i].length) continue;
                EXPECT_NE(codewords[j].code >> (codewords[j].length - codewords[i].length), codewords[i].code)
                    << "codeword " << i << " begins codeword " << j;
            }
        }
        EXPECT_DOUBLE_EQ(sum, 1.0);
        if (book != 0) {
            const auto shape = AacSpectralBookOf(book);
            int values = 1;
            for (int i = 0; i < shape.dimension; ++i)
                values *= shape.base;
            EXPECT_EQ(static_cast<int>(codewords.size()), values);
        }
    }
    // Band tables end at the window's length.
    for (int index = 0; index <= 12; ++index) {
        EXPECT_EQ(AacLongBandOffsets(index).back(), 1024);
        EXPECT_EQ(AacShortBandOffsets(index).back(), 128);
    }
}

struct AdtsFrame {
    AacFrameFormat format;
    std::size_t payload = 0; // where the raw frame starts in the stream
    std::size_t length = 0;  // of the raw frame
};

// The frames of an ADTS stream, by their headers.
std::vector<AdtsFrame> AdtsFrames(const std::string& stream) {
    std::vector<AdtsFrame> frames;
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(stream[at + i])); };
    while (at + 7 <= stream.size()) {
        EXPECT_EQ(byte(0), 0xFFu);
        const bool crc = (byte(1) & 1) == 0;
        AdtsFrame frame;
        frame.format.objectType = static_cast<int>(byte(2) >> 6) + 1;
        frame.format.samplingIndex = static_cast<int>((byte(2) >> 2) & 0xF);
        frame.format.channelConfiguration = static_cast<int>(((byte(2) & 1) << 2) | (byte(3) >> 6));
        const std::size_t whole = ((byte(3) & 3) << 11) | (byte(4) << 3) | (byte(5) >> 5);
        EXPECT_EQ(byte(6) & 3, 0u) << "one raw frame in each ADTS frame";
        const std::size_t header = crc ? 9 : 7;
        frame.payload = at + header;
        frame.length = whole - header;
        frames.push_back(frame);
        at += whole;
    }
    EXPECT_EQ(at, stream.size());
    return frames;
}

// What each fixture holds of the syntax (at least): every kind of element
// and tool that these encoders write is met in one of them. Neither
// encoder writes pulse data, a data stream, a program config element or
// an LFE channel: the frames written bit by bit below hold those.
struct FixtureSyntax {
    const char* file;
    std::uint32_t syntax;
};

const std::vector<FixtureSyntax>& Fixtures() {
    constexpr std::uint32_t kPair = kAacChannelPair | kAacCommonWindow;
    constexpr std::uint32_t kShort = kAacEightShort | kAacGrouped;
    static const std::vector<FixtureSyntax> fixtures{
        // CPE with common window, eight short windows in groups, PNS, intensity, escapes.
        {"ff-twoloop-stereo-48k-128k.aac", kPair | kShort | kAacNoise | kAacIntensity | kAacEscape},
        // The same and TNS.
        {"ff-twoloop-stereo-44k-48k.aac",
         kPair | kShort | kAacNoise | kAacIntensity | kAacTemporalNoiseShaping | kAacLongSection},
        {"ff-twoloop-stereo-16k-24k.aac", kPair | kShort},
        {"ff-fast-mono-8k-24k.aac", kAacSingleChannel | kShort | kAacEscape},
        {"ff-fast-stereo-48k-192k.aac", kPair | kShort},
        {"ff-twoloop-mono-16k-32k.aac", kAacSingleChannel | kShort},
        // M/S bits for each band, fill elements.
        {"vo-stereo-48k-128k.aac", kPair | kShort | kAacMidSideMask | kAacFill},
        {"vo-stereo-44k-64k.aac", kPair | kShort | kAacMidSideMask | kAacFill},
        {"vo-mono-16k-32k.aac", kAacSingleChannel | kShort | kAacFill},
        {"vo-mono-8k-16k.aac", kAacSingleChannel | kShort | kAacFill},
    };
    return fixtures;
}

// Each frame is read from its start with the whole rest of the stream
// after it (the next frame's header included), so the reader must find
// the frame's end from its syntax alone.
TEST(AacFrameReaderTest, ReadsTheLengthOfEveryFrameOfBothEncoders) {
    for (const auto& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.file);
        const auto stream = RecoveryClip(fixture.file);
        std::uint32_t fixtureMet = 0;
        const auto frames = AdtsFrames(stream);
        ASSERT_GT(frames.size(), 5u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            const auto read = ReadAacFrame(frame.format, std::string_view(stream).substr(frame.payload));
            ASSERT_EQ(read.status, AacFrameStatus::Whole) << "frame " << i;
            EXPECT_EQ(read.length, frame.length) << "frame " << i;
            fixtureMet |= read.syntax;
        }
        EXPECT_EQ(fixtureMet & fixture.syntax, fixture.syntax) << std::hex << fixtureMet;
    }
}

// A frame cut anywhere, inside any of its elements, reads as cut short,
// never as a shorter frame.
TEST(AacFrameReaderTest, AFrameCutAnywhereIsNoWholeFrame) {
    for (const auto* file : {"ff-twoloop-stereo-48k-128k.aac", "ff-fast-mono-8k-24k.aac", "vo-stereo-44k-64k.aac"}) {
        SCOPED_TRACE(file);
        const auto stream = RecoveryClip(file);
        const auto frames = AdtsFrames(stream);
        for (std::size_t i = 0; i < frames.size(); i += 3) {
            const auto raw = std::string_view(stream).substr(frames[i].payload, frames[i].length);
            for (std::size_t cut = 0; cut < raw.size(); ++cut)
                ASSERT_EQ(ReadAacFrame(frames[i].format, raw.substr(0, cut)).status, AacFrameStatus::CutShort)
                    << "frame " << i << " cut at " << cut;
            EXPECT_EQ(ReadAacFrame(frames[i].format, raw).status, AacFrameStatus::Whole);
        }
    }
}

// Frames of another channel configuration than their own are no frames:
// a mono stream's frames read as stereo, a stereo stream's as mono or as
// 5.1.
TEST(AacFrameReaderTest, FramesOfAnotherChannelConfigurationAreNoFrames) {
    for (const auto& [file, other] : std::vector<std::pair<const char*, int>>{
             {"ff-fast-mono-8k-24k.aac", 2}, {"vo-stereo-48k-128k.aac", 1}, {"ff-twoloop-stereo-44k-48k.aac", 6}}) {
        SCOPED_TRACE(file);
        const auto stream = RecoveryClip(file);
        for (const auto& frame : AdtsFrames(stream)) {
            auto format = frame.format;
            format.channelConfiguration = other;
            EXPECT_EQ(ReadAacFrame(format, std::string_view(stream).substr(frame.payload)).status,
                      AacFrameStatus::NoFrame);
        }
    }
}

// Writes bit fields most significant bit first.
class Bits {
public:
    Bits& Put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
            ++used_;
        }
        return *this;
    }
    Bits& Codeword(const AacCodeword& codeword) { return Put(codeword.code, codeword.length); }
    std::string Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t used_ = 0;
};

struct Channel {
    bool predictor = false;
    bool pulse = false;
    bool gainControl = false;
    bool eightShort = false;
};

// A long-window channel at 48 kHz with one band of codebook 1, its four
// lines 0, or an eight-short one with one band of one group.
void PutChannel(Bits& bits, const Channel& channel) {
    bits.Put(100, 8); // global_gain
    bits.Put(0, 1);   // ics_reserved_bit
    if (channel.eightShort) {
        bits.Put(2, 2).Put(0, 1).Put(1, 4).Put(0x7F, 7); // one group of eight windows
        bits.Put(1, 4).Put(1, 3);                        // codebook 1, one band
    } else {
        bits.Put(0, 2).Put(0, 1).Put(1, 6).Put(channel.predictor ? 1 : 0, 1);
        bits.Put(1, 4).Put(1, 5);
    }
    bits.Codeword(AacScaleFactorCodewords()[60]);
    bits.Put(channel.pulse ? 1 : 0, 1);
    if (channel.pulse) {
        bits.Put(1, 2).Put(0, 6); // two pulses from band 0
        bits.Put(1, 5).Put(3, 4).Put(2, 5).Put(1, 4);
    }
    bits.Put(0, 1); // tns_data_present
    bits.Put(channel.gainControl ? 1 : 0, 1);
    // Band 0: 4 lines a window at 48 kHz, long or short: a codeword of
    // four zeros (index 40 of codebook 1), once or for 8 windows.
    for (int i = 0; i < (channel.eightShort ? 8 : 1); ++i)
        bits.Codeword(AacSpectralCodewords(1)[40]);
}

std::string Frame(const std::vector<std::function<void(Bits&)>>& elements) {
    Bits bits;
    for (const auto& element : elements)
        element(bits);
    bits.Put(7, 3); // END
    return bits.Bytes();
}

const auto kSce = [](Channel channel) {
    return [channel](Bits& bits) {
        bits.Put(0, 3).Put(0, 4);
        PutChannel(bits, channel);
    };
};
const auto kLfe = [](Bits& bits) {
    bits.Put(3, 3).Put(0, 4);
    PutChannel(bits, {});
};
const auto kCpe = [](Bits& bits) {
    bits.Put(1, 3).Put(0, 4).Put(0, 1);
    PutChannel(bits, {});
    PutChannel(bits, {});
};

TEST(AacFrameReaderTest, ReadsTheSyntaxTheEncodersDoNotWriteAndRefusesWhatAacLcHasNot) {
    const auto fill = [](Bits& bits) {
        bits.Put(6, 3).Put(15, 4).Put(1, 8); // 15 + 1 - 1 bytes
        for (int i = 0; i < 15; ++i)
            bits.Put(0xA5, 8);
    };
    const auto dataStream = [](Bits& bits) {
        bits.Put(4, 3).Put(0, 4).Put(1, 1).Put(2, 8); // aligned, two bytes
        // 16 bits from the frame's start: on the byte boundary already.
        bits.Put(0xFFFF, 16);
    };
    const auto programConfig = [](Bits& bits) {
        bits.Put(5, 3).Put(0, 4).Put(1, 2).Put(3, 4);                     // tag, object type, 48 kHz
        bits.Put(1, 4).Put(0, 4).Put(0, 4).Put(0, 2).Put(0, 3).Put(0, 4); // one front element
        bits.Put(0, 1).Put(0, 1).Put(0, 1);                               // no mixdowns
        bits.Put(0, 5);                                                   // front: SCE 0
        bits.Put(0, 6);                                                   // 42 bits so far: to the byte boundary
        bits.Put(1, 8).Put('x', 8);                                       // one byte of comment
    };
    struct Case {
        const char* name;
        int configuration;
        std::string frame;
        AacFrameStatus status;
        std::uint32_t syntax;
    };
    const std::vector<Case> cases{
        {"pulse", 1, Frame({kSce({.pulse = true})}), AacFrameStatus::Whole, kAacPulse},
        {"fill", 1, Frame({kSce({}), fill}), AacFrameStatus::Whole, kAacFill},
        {"data stream", 1, Frame({dataStream, kSce({})}), AacFrameStatus::Whole, kAacDataStream},
        {"program config", 1, Frame({programConfig, kSce({})}), AacFrameStatus::Whole, kAacProgramConfig},
        {"5.1 with LFE", 6, Frame({kSce({}), kCpe, kCpe, kLfe}), AacFrameStatus::Whole, kAacLowFrequency},
        {"LFE where the configuration has none", 1, Frame({kLfe}), AacFrameStatus::NoFrame, 0},
        {"elements out of order", 3, Frame({kCpe, kSce({})}), AacFrameStatus::NoFrame, 0},
        {"an element missing", 5, Frame({kSce({}), kCpe}), AacFrameStatus::NoFrame, 0},
        {"predictor", 1, Frame({kSce({.predictor = true})}), AacFrameStatus::NoFrame, 0},
        {"gain control", 1, Frame({kSce({.gainControl = true})}), AacFrameStatus::NoFrame, 0},
        {"pulse in short windows", 1, Frame({kSce({.pulse = true, .eightShort = true})}), AacFrameStatus::NoFrame, 0},
        {"coupling channel", 1, Frame({[](Bits& bits) { bits.Put(2, 3); }}), AacFrameStatus::NoFrame, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AacFrameFormat format{2, 3, test.configuration};
        // Bytes after the frame that are no part of it.
        const auto read = ReadAacFrame(format, test.frame + std::string(40, '\xFF'));
        EXPECT_EQ(read.status, test.status);
        if (test.status != AacFrameStatus::Whole) continue;
        EXPECT_EQ(read.length, test.frame.size());
        EXPECT_EQ(read.syntax & test.syntax, test.syntax);
    }
    // Short windows of one channel read as such.
    const auto shortFrame = Frame({kSce({.eightShort = true})});
    EXPECT_EQ(ReadAacFrame({2, 3, 1}, shortFrame).length, shortFrame.size());
}

// No END within 6144 bits a channel: fill elements of 255 bytes, each
// whole, never end.
TEST(AacFrameReaderTest, AFrameLongerThanItsChannelsMayBeIsNoFrame) {
    Bits bits;
    for (int i = 0; i < 8; ++i) {
        bits.Put(6, 3).Put(15, 4).Put(255, 8);
        for (int byte = 0; byte < 269; ++byte)
            bits.Put(0, 8);
    }
    const auto read = ReadAacFrame({2, 3, 1}, bits.Bytes());
    EXPECT_EQ(read.status, AacFrameStatus::NoFrame);
    // A format the reader has no tables for reads nothing.
    EXPECT_EQ(ReadAacFrame({5, 3, 1}, Frame({kSce({})})).status, AacFrameStatus::NoFrame);
    EXPECT_EQ(ReadAacFrame({2, 13, 1}, Frame({kSce({})})).status, AacFrameStatus::NoFrame);
    EXPECT_EQ(ReadAacFrame({2, 3, 1, true}, Frame({kSce({})})).status, AacFrameStatus::NoFrame);
}

} // namespace
} // namespace orvalen
