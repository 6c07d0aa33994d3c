#pragma once
// The one reader of bit fields that the recovery reads its codings with:
// AAC frames element by element, and the H.264 and H.265 parameter sets
// and slice headers with their Exp-Golomb codes.
#include <cstdint>
#include <string_view>

namespace orvalen {

// Reads bits most significant first from a fixed number of bytes; a read
// past them gives zeros and marks the reader exhausted, which every loop
// that reads checks, so that nothing is read outside the bytes and every
// loop ends.
class BitReader {
public:
    explicit BitReader(std::string_view bytes) : bytes_(bytes), size_(bytes.size() * 8) {}

    // Up to 32 bits. Taken from the peeked bits and moved past at once:
    // bit by bit, reading the AAC frames that a rebuild passes over was
    // the largest part of its time.
    std::uint32_t Read(int count) {
        if (count <= 0 || count > 32) return ReadBitByBit(count);
        const auto value = static_cast<std::uint32_t>(Peek32() >> (32 - count));
        Skip(static_cast<std::uint64_t>(count));
        return value;
    }

    // The next 32 bits without moving past them, zeros past the end.
    // Inline, as Read: the AAC reader peeks at every codeword.
    // Five whole bytes hold the 32 bits wherever they start in the first.
    std::uint32_t Peek32() const {
        const auto first = position_ / 8;
        std::uint64_t window = 0;
        for (std::uint64_t i = 0; i < 5; ++i) {
            const auto at = first + i;
            window = (window << 8) | (at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : 0u);
        }
        return static_cast<std::uint32_t>(window >> (8 - position_ % 8));
    }

    // An unsigned Exp-Golomb code, ue(v): leading zeros, a 1, as many bits
    // again. A code of more than 31 leading zeros is no value of the
    // codings' fields and exhausts the reader.
    std::uint32_t ReadUnsignedExpGolomb();
    // A signed one, se(v): 1, -1, 2, -2, ... for the codes 1, 2, 3, 4, ...
    std::int32_t ReadSignedExpGolomb();

    void Skip(std::uint64_t count) {
        if (count > size_ - (position_ < size_ ? position_ : size_)) {
            exhausted_ = true;
            position_ = size_;
        } else {
            position_ += count;
        }
    }
    void ByteAlign() { Skip((8 - position_ % 8) % 8); }

    bool Exhausted() const { return exhausted_; }
    std::uint64_t Position() const { return position_; }

private:
    // A count past 32 keeps the last 32 bits read, as bit by bit.
    std::uint32_t ReadBitByBit(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }

    // Inline: the Exp-Golomb codes are read bit by bit.
    std::uint32_t Bit() {
        if (position_ >= size_) {
            exhausted_ = true;
            return 0;
        }
        const auto bit = (static_cast<unsigned char>(bytes_[position_ / 8]) >> (7 - position_ % 8)) & 1;
        ++position_;
        return bit;
    }

    std::string_view bytes_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool exhausted_ = false;
};

} // namespace orvalen
