/*
 * Decodes Exp-Golomb codes bit by bit, the signed reader mapping the unsigned one's result.
 */
#include "BitReader.h"

namespace orvalen {

std::uint32_t BitReader::ReadUnsignedExpGolomb() {
    int zeros = 0;
    while (Bit() == 0) {
        if (exhausted_ || ++zeros > 31) {
            exhausted_ = true;
            return 0;
        }
    }
    if (zeros == 0) return 0;
    // Three zeros, a 1 and the bits 010 give 7 + 2 = 9.
    return ((std::uint32_t{1} << zeros) - 1) + Read(zeros);
}

std::int32_t BitReader::ReadSignedExpGolomb() {
    const auto code = ReadUnsignedExpGolomb();
    const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
    return code % 2 == 1 ? magnitude : -magnitude;
}

} // namespace orvalen
