#pragma once
// Typed values read from a fuzzer's bytes. Past the end every read gives
// zero or the empty text, so each input, however short, is a whole case.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvalen::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }

    std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }

    std::uint32_t Uint32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }

    std::int32_t Int32() { return static_cast<std::int32_t>(Uint32()); }

    std::int64_t Int64() {
        const std::uint64_t low = Uint32();
        return static_cast<std::int64_t>(low | (std::uint64_t{Uint32()} << 32));
    }

    // Any UTF-16 text, lone surrogates and zero units included. A byte
    // 0x01-0x7F is that ASCII character, so typed inputs stay readable; a
    // byte 0x80-0xFF takes the next two bytes as one code unit (little
    // endian); a zero byte ends the text.
    std::u16string Text() {
        std::u16string text;
        while (!Empty()) {
            const std::uint8_t lead = Byte();
            if (lead == 0) break;
            if (lead < 0x80) {
                text += static_cast<char16_t>(lead);
            } else {
                const std::uint8_t low = Byte();
                text += static_cast<char16_t>(low | (Byte() << 8));
            }
        }
        return text;
    }

    // A text that a Windows path can hold: no control characters and no
    // double quote, which no file or folder name may contain.
    std::u16string PathText() {
        std::u16string text;
        for (char16_t c : Text()) {
            if (c >= 0x20 && c != u'"') text += c;
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace orvalen::fuzz
