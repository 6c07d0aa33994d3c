#pragma once
// The tables of AAC's syntax that the length of a frame depends on
// (ISO/IEC 14496-3, 4.A; the same as ISO/IEC 13818-7, Annex A): the
// Huffman codewords of the scale factors and of the eleven spectral
// codebooks, and where the scale factor bands begin for long and short
// windows at each sampling frequency.
#include <cstdint>
#include <span>

namespace orvalen {

// A Huffman codeword: its `length` low bits of `code`, first bit first.
struct AacCodeword {
    std::uint8_t length = 0;
    std::uint32_t code = 0;
};

// The scale factor codebook: codeword i stands for the difference i - 60.
std::span<const AacCodeword> AacScaleFactorCodewords();

// Spectral codebook 1 to 11; codeword i stands for the values that i
// counts in the codebook's base (AacSpectralBook).
std::span<const AacCodeword> AacSpectralCodewords(int book);

struct AacSpectralBook {
    int dimension = 0;     // values a codeword stands for: 4 or 2
    bool isSigned = false; // the values carry their sign; otherwise a sign bit follows each that is not 0
    int base = 0;          // values per place of the codeword's index
    int offset = 0;        // subtracted from each place: the smallest value
};
// Spectral codebook 1 to 11 (11 is the escape codebook, whose value 16
// is followed by an escape sequence).
AacSpectralBook AacSpectralBookOf(int book);

// The first spectral line of each scale factor band and the end of the
// last, for a window of 1024 lines (long) or 128 lines (one of eight
// short), at sampling frequency index 0 (96 kHz) to 12 (7.35 kHz); empty
// for other indexes.
std::span<const std::uint16_t> AacLongBandOffsets(int samplingIndex);
std::span<const std::uint16_t> AacShortBandOffsets(int samplingIndex);

} // namespace orvalen
