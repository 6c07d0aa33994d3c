/*
 * Turns NAL units into the bytes their syntax is read from and back, and builds bit strings that
 * need not end on a byte. Both conversions count the zero bytes in a row as they go. The writer's
 * bit methods meet in its last byte: its free bits stay zero until they are filled, and `pending_`
 * tells how many are left.
 */
#include "NalBytes.h"

namespace orvalen {

std::string NalToRbsp(std::string_view nal) {
    std::string rbsp;
    rbsp.reserve(nal.size());
    int zeros = 0;
    for (const char c : nal) {
        const auto byte = static_cast<unsigned char>(c);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(c);
    }
    return rbsp;
}

std::string RbspToNal(std::string_view rbsp) {
    std::string nal;
    nal.reserve(rbsp.size() + rbsp.size() / 64 + 1);
    int zeros = 0;
    for (const char c : rbsp) {
        const auto byte = static_cast<unsigned char>(c);
        if (zeros >= 2 && byte <= 3) {
            // The 03 breaks the run, so counting starts afresh: four zero bytes become 00 00 03 00
            // 00 03, the last 03 from the check at the end.
            nal.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        nal.push_back(c);
    }
    // A NAL unit never ends in a zero byte: cabac_zero_words are followed
    // by the 03 the standard puts there.
    if (!rbsp.empty() && rbsp.back() == 0) nal.push_back(3);
    return nal;
}

void BitWriter::Bits(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (pending_ == 8) bytes_.push_back(0);
        --pending_;
        if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << pending_));
        if (pending_ == 0) pending_ = 8;
    }
}

void BitWriter::UnsignedExpGolomb(std::uint32_t value) {
    // Widened first so that the largest value does not wrap to 0. A value of 3 is coded as 4,
    // written as 00 and then 100.
    const std::uint64_t coded = static_cast<std::uint64_t>(value) + 1;
    int length = 0;
    while ((coded >> length) > 1)
        ++length;
    Bits(0, length);
    Bits(coded, length + 1);
}

void BitWriter::CopyBits(std::string_view bytes, std::uint64_t from, std::uint64_t count) {
    const auto bit = [&bytes](std::uint64_t at) { return (static_cast<unsigned char>(bytes[at / 8]) >> (7 - at % 8)) & 1; };
    for (; count > 0 && from % 8 != 0; --count, ++from)
        Bits(bit(from), 1);
    // Whole bytes of the source, appended as they are or split across two
    // bytes of the writer: a slice's data moves by a few bits.
    if (Aligned()) {
        bytes_.append(bytes.substr(from / 8, count / 8));
    } else {
        for (std::uint64_t i = 0; i < count / 8; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[from / 8 + i]);
            // With 5 bits free, 0xB7 puts 10110 here and 111 at the top of a new byte, so
            // `pending_` stays 5.
            bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) | (byte >> (8 - pending_)));
            bytes_.push_back(static_cast<char>((byte << pending_) & 0xFF));
        }
    }
    from += count / 8 * 8;
    for (count %= 8; count > 0; --count, ++from)
        Bits(bit(from), 1);
}

} // namespace orvalen
