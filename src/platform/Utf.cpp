/*
 * Converts between UTF-16 and UTF-8, one code point at a time. Towards UTF-8, CodePointAt reads a
 * code point, Utf8Length measures it and PutUtf8 writes it; towards UTF-16, FromUtf8 decodes and
 * checks the bytes and AppendUtf16 stores the result. Malformed input never stops a conversion: it
 * yields U+FFFD and reading goes on with the next unit or byte.
 */
#include "Utf.h"

namespace orvalen {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point that starts at text[i] and the code units it takes. A
// surrogate without its partner stands for U+FFFD.
struct CodePoint {
    char32_t value;
    std::size_t units;
};

CodePoint CodePointAt(std::u16string_view text, std::size_t i) {
    const char16_t c = text[i];
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        return {0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), 2};
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return {kReplacement, 1};
    return {c, 1};
}

std::size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Writes without a bounds check and returns the place after the last byte. The caller must have
// made room by Utf8Length, whose limits have to stay the same as the ones here.
char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after this subtraction are split in two halves of 10, one for each
        // surrogate.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

void AppendUtf8(std::string& out, std::u16string_view text) {
    // Paths are mostly ASCII throughout. Such a text is copied in one pass
    // without branches, which the compiler turns into vector instructions,
    // and checked afterwards; only a text with other characters is
    // converted a second time, measured first and then filled in place.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* next = out.data() + start;
    char16_t bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The OR of all units stays below 0x80 only if each unit is below it, so one test after
        // the loop covers the whole text.
        bits |= text[i];
        next[i] = static_cast<char>(text[i]);
    }
    if (bits < 0x80) return;

    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = CodePointAt(text, i);
        length += Utf8Length(cp.value);
        i += cp.units;
    }
    // Every unit needs at least one byte, so this never shrinks the text. The bytes of the first
    // pass are overwritten from `start` on.
    out.resize(start + length);
    next = out.data() + start;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = CodePointAt(text, i);
        next = PutUtf8(next, cp.value);
        i += cp.units;
    }
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes become one unit, four bytes become two, and a bad
    // byte becomes one.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits tell how many bytes follow; -1 marks a byte that cannot start a
        // sequence, such as a stray continuation byte.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            AppendUtf16(out, kReplacement);
            // Only one byte is passed over, so a valid character right behind a broken lead is
            // still read. A text cut off after E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // The smallest value that needs each length; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

// Widens each char by itself without decoding, so it suits only bytes below 0x80.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

} // namespace orvalen
