#include "AacFrameReader.h"

#include "AacTables.h"
#include "BitReader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace orvalen {
namespace {

constexpr int kBitsPerChannel = 6144;

enum Element { kSce = 0, kCpe = 1, kCce = 2, kLfe = 3, kDse = 4, kPce = 5, kFil = 6, kEnd = 7 };

enum Window { kOnlyLong = 0, kLongStart = 1, kEightShort = 2, kLongStop = 3 };

constexpr int kZeroBook = 0;
constexpr int kReservedBook = 12;
constexpr int kNoiseBook = 13;
constexpr int kEscapeBook = 11;

// The audio elements of channel configurations 1 to 7, in their order.
constexpr std::array<std::string_view, 8> kConfigurationElements = {
    "", "S", "C", "SC", "SCS", "SCC", "SCCL", "SCCCL",
};
constexpr std::array<int, 8> kConfigurationChannels = {0, 1, 2, 3, 4, 5, 6, 8};

// A codebook's codewords sorted by their bits left aligned in 32: the
// codeword that the next bits begin with is the last one not above them.
class HuffmanBook {
public:
    explicit HuffmanBook(std::span<const AacCodeword> codewords) {
        for (std::size_t i = 0; i < codewords.size(); ++i)
            entries_.push_back(
                {codewords[i].code << (32 - codewords[i].length), codewords[i].length, static_cast<int>(i)});
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.aligned < b.aligned; });
        // A prefix's entry is the search's answer for every bits it begins
        // with when the search gives it for the lowest and the highest of
        // them (the search is monotonic) and it is no longer than the
        // prefix; other prefixes are searched.
        for (std::uint32_t prefix = 0; prefix < byPrefix_.size(); ++prefix) {
            const auto low = Search(prefix << (32 - kPrefixBits));
            const auto high = Search((prefix << (32 - kPrefixBits)) | (~0u >> kPrefixBits));
            if (low && low == high && entries_[*low].length <= kPrefixBits)
                byPrefix_[prefix] = static_cast<std::int16_t>(*low);
        }
    }

    // The index of the codeword that the reader's next bits hold, moving
    // past it; none when they hold no codeword. Most codewords are short,
    // and looking them up by the first bits spares the search on each of
    // the frames' many codewords.
    std::optional<int> Decode(BitReader& bits) const {
        const auto next = bits.Peek32();
        std::size_t found = 0;
        if (const auto known = byPrefix_[next >> (32 - kPrefixBits)]; known >= 0) {
            found = static_cast<std::size_t>(known);
        } else {
            const auto searched = Search(next);
            if (!searched) return std::nullopt;
            found = *searched;
        }
        bits.Skip(entries_[found].length);
        return entries_[found].index;
    }

private:
    static constexpr int kPrefixBits = 9;

    // The place in `entries_` of the codeword that `next` begins with:
    // the last one not above it, if it matches.
    std::optional<std::size_t> Search(std::uint32_t next) const {
        auto found = std::upper_bound(entries_.begin(), entries_.end(), next,
                                      [](std::uint32_t value, const Entry& entry) { return value < entry.aligned; });
        if (found == entries_.begin()) return std::nullopt;
        --found;
        if ((next >> (32 - found->length)) != (found->aligned >> (32 - found->length))) return std::nullopt;
        return static_cast<std::size_t>(found - entries_.begin());
    }

    struct Entry {
        std::uint32_t aligned = 0;
        int length = 0;
        int index = 0;
    };
    static std::array<std::int16_t, std::size_t{1} << kPrefixBits> MakeUnknown() {
        std::array<std::int16_t, std::size_t{1} << kPrefixBits> places{};
        places.fill(-1);
        return places;
    }

    std::vector<Entry> entries_;
    // Places in `entries_` (kept as places, so that a copied book stays
    // whole), for each first kPrefixBits bits; -1: searched.
    std::array<std::int16_t, std::size_t{1} << kPrefixBits> byPrefix_ = MakeUnknown();
};

const HuffmanBook& ScaleFactorBook() {
    static const HuffmanBook book(AacScaleFactorCodewords());
    return book;
}

const HuffmanBook& SpectralBook(int book) {
    static const std::array<HuffmanBook, 11> books = {
        HuffmanBook(AacSpectralCodewords(1)),  HuffmanBook(AacSpectralCodewords(2)),
        HuffmanBook(AacSpectralCodewords(3)),  HuffmanBook(AacSpectralCodewords(4)),
        HuffmanBook(AacSpectralCodewords(5)),  HuffmanBook(AacSpectralCodewords(6)),
        HuffmanBook(AacSpectralCodewords(7)),  HuffmanBook(AacSpectralCodewords(8)),
        HuffmanBook(AacSpectralCodewords(9)),  HuffmanBook(AacSpectralCodewords(10)),
        HuffmanBook(AacSpectralCodewords(11)),
    };
    return books[book - 1];
}

// What follows a codeword of a codebook of unsigned values: a sign bit
// for each value that is not 0, an escape sequence for each 16 of the
// escape codebook.
struct FollowingBits {
    int signs = 0;
    int escapes = 0;
};

// For each codeword index of an unsigned codebook, worked out once from
// its values: dividing the index into them for each codeword was a
// large part of reading a frame.
const std::vector<FollowingBits>& UnsignedBook(int book) {
    static const auto books = [] {
        std::array<std::vector<FollowingBits>, 12> made;
        for (int number = 1; number <= kEscapeBook; ++number) {
            const auto shape = AacSpectralBookOf(number);
            if (shape.isSigned) continue;
            for (std::size_t index = 0; index < AacSpectralCodewords(number).size(); ++index) {
                FollowingBits following;
                for (int i = 0, rest = static_cast<int>(index); i < shape.dimension; ++i, rest /= shape.base) {
                    const int value = rest % shape.base;
                    if (value != 0) ++following.signs;
                    if (number == kEscapeBook && value == 16) ++following.escapes;
                }
                made[number].push_back(following);
            }
        }
        return made;
    }();
    return books[book];
}

// What ics_info says of a channel's windows.
struct WindowInfo {
    int sequence = kOnlyLong;
    int maxBands = 0;
    int groups = 1;
    std::array<int, 8> groupLength{1};
    std::span<const std::uint16_t> bandOffsets;
    bool eightShort() const { return sequence == kEightShort; }
};

class FrameParser {
public:
    FrameParser(const AacFrameFormat& format, std::string_view bytes) : format_(format), bits_(bytes) {}

    // True when the syntax reads to an END element within the bytes.
    bool RawDataBlock() {
        const auto expected = kConfigurationElements[format_.channelConfiguration];
        std::size_t audio = 0;
        // Each element reads at least 3 bits, so the loop ends with the bytes.
        while (!bits_.Exhausted()) {
            const auto id = static_cast<int>(bits_.Read(3));
            if (bits_.Exhausted()) return false;
            switch (id) {
            case kSce:
            case kCpe:
            case kLfe: {
                const char kind = id == kSce ? 'S' : id == kCpe ? 'C' : 'L';
                met_ |= id == kSce ? kAacSingleChannel : id == kCpe ? kAacChannelPair : kAacLowFrequency;
                if (audio >= expected.size() || expected[audio] != kind) return false;
                ++audio;
                bits_.Read(4); // element_instance_tag
                if (!(id == kCpe ? ChannelPair() : ChannelStream(nullptr))) return false;
                break;
            }
            case kDse:
                met_ |= kAacDataStream;
                DataStream();
                break;
            case kPce:
                met_ |= kAacProgramConfig;
                ProgramConfig();
                break;
            case kFil:
                met_ |= kAacFill;
                Fill();
                break;
            case kEnd:
                if (audio != expected.size()) return false;
                bits_.ByteAlign();
                return !bits_.Exhausted();
            default:
                return false; // coupling channel elements are not AAC-LC as cameras write it
            }
        }
        return false;
    }

    bool Exhausted() const { return bits_.Exhausted(); }
    std::uint64_t Position() const { return bits_.Position(); }
    std::uint32_t Met() const { return met_; }

private:
    bool IcsInfo(WindowInfo& info) {
        if (bits_.Read(1) != 0) return false; // ics_reserved_bit
        info.sequence = static_cast<int>(bits_.Read(2));
        bits_.Read(1); // window_shape
        if (info.eightShort()) {
            info.maxBands = static_cast<int>(bits_.Read(4));
            const auto grouping = bits_.Read(7);
            info.groups = 1;
            info.groupLength = {1};
            for (int i = 6; i >= 0; --i) {
                if ((grouping >> i) & 1)
                    ++info.groupLength[info.groups - 1];
                else
                    info.groupLength[info.groups++] = 1;
            }
            info.bandOffsets = AacShortBandOffsets(format_.samplingIndex);
            met_ |= kAacEightShort;
            if (info.groups < 8) met_ |= kAacGrouped;
        } else {
            info.maxBands = static_cast<int>(bits_.Read(6));
            info.groups = 1;
            info.groupLength = {1};
            if (bits_.Read(1) != 0) return false; // predictor_data_present: no prediction in AAC-LC
            info.bandOffsets = AacLongBandOffsets(format_.samplingIndex);
        }
        return info.maxBands <= static_cast<int>(info.bandOffsets.size()) - 1;
    }

    bool ChannelPair() {
        const bool commonWindow = bits_.Read(1) != 0;
        WindowInfo shared;
        if (commonWindow) {
            met_ |= kAacCommonWindow;
            if (!IcsInfo(shared)) return false;
            const auto mask = bits_.Read(2);
            if (mask == 3) return false; // reserved
            if (mask == 1) met_ |= kAacMidSideMask;
            if (mask == 1) bits_.Skip(static_cast<std::uint64_t>(shared.groups) * shared.maxBands);
        }
        return ChannelStream(commonWindow ? &shared : nullptr) && ChannelStream(commonWindow ? &shared : nullptr);
    }

    // individual_channel_stream, with the window of a common window when
    // `common` is given.
    bool ChannelStream(const WindowInfo* common) {
        bits_.Read(8); // global_gain
        WindowInfo own;
        if (!common && !IcsInfo(own)) return false;
        const auto& info = common ? *common : own;
        // section_data: the codebook of each band of each group.
        std::array<std::array<int, 64>, 8> books{};
        const int lengthBits = info.eightShort() ? 3 : 5;
        const std::uint32_t escape = (1u << lengthBits) - 1;
        for (int g = 0; g < info.groups; ++g) {
            int band = 0;
            while (band < info.maxBands) {
                const auto book = static_cast<int>(bits_.Read(4));
                if (book == kReservedBook) return false;
                int length = 0;
                std::uint32_t increment = 0;
                do {
                    increment = bits_.Read(lengthBits);
                    if (increment == escape) met_ |= kAacLongSection;
                    length += static_cast<int>(increment);
                    if (bits_.Exhausted() || band + length > info.maxBands) return false;
                } while (increment == escape);
                if (length == 0) return false; // a section of no band would never end the loop
                for (int i = 0; i < length; ++i)
                    books[g][band++] = book;
            }
        }
        // scale_factor_data: a Huffman codeword for each band that has a
        // scale factor, but 9 bits for the first noise energy.
        bool firstNoise = true;
        for (int g = 0; g < info.groups; ++g) {
            for (int band = 0; band < info.maxBands; ++band) {
                const int book = books[g][band];
                if (book == kZeroBook) continue;
                if (book == kNoiseBook) met_ |= kAacNoise;
                if (book > kNoiseBook) met_ |= kAacIntensity;
                if (book == kNoiseBook && firstNoise) {
                    firstNoise = false;
                    bits_.Read(9);
                    continue;
                }
                if (!ScaleFactorBook().Decode(bits_)) return false;
            }
            if (bits_.Exhausted()) return false;
        }
        if (bits_.Read(1) != 0) { // pulse_data_present
            if (info.eightShort()) return false;
            met_ |= kAacPulse;
            const auto pulses = bits_.Read(2) + 1;
            bits_.Read(6); // pulse_start_sfb
            bits_.Skip(pulses * 9ull);
        }
        if (bits_.Read(1) != 0 && !TemporalNoiseShaping(info)) return false;
        if (bits_.Read(1) != 0) return false; // gain_control_data_present: no gain control in AAC-LC
        return !bits_.Exhausted() && SpectralData(info, books);
    }

    bool TemporalNoiseShaping(const WindowInfo& info) {
        const bool isShort = info.eightShort();
        const int windows = isShort ? 8 : 1;
        for (int w = 0; w < windows; ++w) {
            const auto filters = bits_.Read(isShort ? 1 : 2);
            if (filters == 0) continue;
            met_ |= kAacTemporalNoiseShaping;
            const auto resolution = bits_.Read(1);
            for (std::uint32_t f = 0; f < filters; ++f) {
                bits_.Read(isShort ? 4 : 6); // length
                const auto order = bits_.Read(isShort ? 3 : 5);
                if (order > (isShort ? 7u : 12u)) return false; // AAC-LC's largest order
                if (order == 0) continue;
                bits_.Read(1); // direction
                const auto compress = bits_.Read(1);
                bits_.Skip(order * (3 + resolution - compress));
            }
        }
        return !bits_.Exhausted();
    }

    bool SpectralData(const WindowInfo& info, const std::array<std::array<int, 64>, 8>& books) {
        for (int g = 0; g < info.groups; ++g) {
            int band = 0;
            while (band < info.maxBands) {
                const int book = books[g][band];
                int end = band;
                while (end < info.maxBands && books[g][end] == book)
                    ++end;
                if (book != kZeroBook && book < kReservedBook) {
                    const int lines = (info.bandOffsets[end] - info.bandOffsets[band]) * info.groupLength[g];
                    if (!SpectralLines(book, lines)) return false;
                }
                band = end;
            }
        }
        return true;
    }

    bool SpectralLines(int book, int lines) {
        const auto shape = AacSpectralBookOf(book);
        const auto& huffman = SpectralBook(book);
        for (int line = 0; line < lines; line += shape.dimension) {
            const auto index = huffman.Decode(bits_);
            if (!index || bits_.Exhausted()) return false;
            if (shape.isSigned) continue;
            // The sign bits of the values that are not 0, then the escape
            // sequence of each value 16 of the escape codebook.
            const auto following = UnsignedBook(book)[static_cast<std::size_t>(*index)];
            bits_.Skip(following.signs);
            for (int i = 0; i < following.escapes; ++i)
                if (!EscapeSequence()) return false;
        }
        return true;
    }

    // A prefix of N ones and a zero, then N + 4 bits; N is at most 8, for
    // values up to 8191.
    bool EscapeSequence() {
        int ones = 0;
        while (bits_.Read(1) == 1) {
            if (++ones > 8 || bits_.Exhausted()) return false;
        }
        bits_.Read(ones + 4);
        met_ |= kAacEscape;
        return !bits_.Exhausted();
    }

    void DataStream() {
        bits_.Read(4); // element_instance_tag
        const bool align = bits_.Read(1) != 0;
        std::uint32_t count = bits_.Read(8);
        if (count == 255) count += bits_.Read(8);
        if (align) bits_.ByteAlign();
        bits_.Skip(count * 8ull);
    }

    void Fill() {
        std::uint32_t count = bits_.Read(4);
        if (count == 15) count += bits_.Read(8) - 1;
        bits_.Skip(count * 8ull);
    }

    void ProgramConfig() {
        bits_.Read(4 + 2 + 4); // element_instance_tag, object_type, sampling_frequency_index
        const auto front = bits_.Read(4);
        const auto side = bits_.Read(4);
        const auto back = bits_.Read(4);
        const auto lfe = bits_.Read(2);
        const auto data = bits_.Read(3);
        const auto coupling = bits_.Read(4);
        if (bits_.Read(1)) bits_.Read(4); // mono_mixdown
        if (bits_.Read(1)) bits_.Read(4); // stereo_mixdown
        if (bits_.Read(1)) bits_.Read(3); // matrix_mixdown
        bits_.Skip((front + side + back) * 5ull + lfe * 4ull + data * 4ull + coupling * 5ull);
        bits_.ByteAlign();
        bits_.Skip(bits_.Read(8) * 8ull); // comment_field_bytes
    }

    AacFrameFormat format_;
    BitReader bits_;
    std::uint32_t met_ = 0;
};

} // namespace

bool ReadableAacFormat(const AacFrameFormat& format) {
    return format.objectType == 2 && !format.shortFrames && format.channelConfiguration >= 1 &&
           format.channelConfiguration <= 7 && !AacLongBandOffsets(format.samplingIndex).empty();
}

AacFrame ReadAacFrame(const AacFrameFormat& format, std::string_view bytes) {
    if (!ReadableAacFormat(format)) return {};
    const std::size_t limit =
        static_cast<std::size_t>(kBitsPerChannel) / 8 * kConfigurationChannels[format.channelConfiguration];
    const bool cutByLimit = bytes.size() > limit;
    FrameParser parser(format, bytes.substr(0, limit));
    if (parser.RawDataBlock())
        return {AacFrameStatus::Whole, static_cast<std::size_t>(parser.Position() / 8), parser.Met()};
    // Only a frame that ran into the end of the bytes given may go on
    // past them; one that ran into the limit, or read wrong, is none.
    if (parser.Exhausted() && !cutByLimit) return {AacFrameStatus::CutShort, 0};
    return {};
}

} // namespace orvalen
