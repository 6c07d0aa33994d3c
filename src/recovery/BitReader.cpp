#include "BitReader.h"

#include <algorithm>

namespace orvalen {

std::uint32_t BitReader::Peek32() const {
    std::uint32_t value = 0;
    for (int i = 0; i < 32; ++i) {
        const auto at = position_ + i;
        const std::uint32_t bit = at < size_ ? (static_cast<unsigned char>(bytes_[at / 8]) >> (7 - at % 8)) & 1 : 0;
        value = (value << 1) | bit;
    }
    return value;
}

std::uint32_t BitReader::ReadUnsignedExpGolomb() {
    int zeros = 0;
    while (Bit() == 0) {
        if (exhausted_ || ++zeros > 31) {
            exhausted_ = true;
            return 0;
        }
    }
    if (zeros == 0) return 0;
    return ((std::uint32_t{1} << zeros) - 1) + Read(zeros);
}

std::int32_t BitReader::ReadSignedExpGolomb() {
    const auto code = ReadUnsignedExpGolomb();
    const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
    return code % 2 == 1 ? magnitude : -magnitude;
}

void BitReader::Skip(std::uint64_t count) {
    if (count > size_ - std::min(position_, size_)) {
        exhausted_ = true;
        position_ = size_;
    } else {
        position_ += count;
    }
}

} // namespace orvalen
