/*
 * Turns a host name's bytes into UTF-16 and back, and spells the same text for display. On the way
 * in, a byte is ASCII, part of a sequence that SequenceAt accepts, or escaped alone; on the way
 * out, ToPosixName encodes runs of plain text and puts single bytes between them. Display tests
 * for an escape exactly as ToPosixName does, so a change to one test must be made in both.
 */
#include "PosixNames.h"

#include "Utf.h"

#include <cstdint>

namespace orvalen {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Checks the range alone. The second half of a surrogate pair can fall in it too, so callers also
// look at the unit before.
bool IsEscapedByte(char16_t c) { return c >= kEscapeBase && c <= kEscapeBase + 0xFF; }

char16_t Escaped(unsigned char byte) { return static_cast<char16_t>(kEscapeBase + byte); }

// The length of the valid UTF-8 sequence at bytes[i] and its code point;
// length 0 when none starts there (a stray continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF, or a sequence cut short).
struct Sequence {
    std::size_t length;
    char32_t value;
};

Sequence SequenceAt(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        // 80 to BF are continuation bytes, C0 and C1 could only begin overlong forms, and F5
        // upwards would pass U+10FFFF.
        return {0, 0};
    }
    if (i + length > bytes.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80) return {0, 0};
        value = (value << 6) | (at(k) & 0x3F);
    }
    // E0 80 AF adds up to 0x2F, which is "/". Being below 0x800 it is refused, and its three bytes
    // are then escaped one by one.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0, 0};
    return {length, value};
}

void AppendCodePoint(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out += static_cast<char16_t>(value);
        return;
    }
    // U+1F400 leaves 0xF400 here and gives D83D DC00, whose second half lies in the escape range.
    value -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (value >> 10));
    out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

} // namespace

std::u16string FromPosixName(std::string_view bytes) {
    std::u16string path;
    path.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            // A backslash in the host's name becomes U+DC5C, since a plain one would come back as
            // "/".
            path += byte == '/' ? u'\\' : byte == '\\' ? Escaped(byte) : static_cast<char16_t>(byte);
            ++i;
            continue;
        }
        const Sequence sequence = SequenceAt(bytes, i);
        if (sequence.length == 0) {
            // Only this byte: the next one may start a valid sequence.
            path += Escaped(byte);
            ++i;
            continue;
        }
        AppendCodePoint(path, sequence.value);
        i += sequence.length;
    }
    return path;
}

std::string ToPosixName(std::u16string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    std::size_t start = 0; // of the run of plain text not yet appended
    // Encodes the plain text before `end` and steps over the unit at `end`, which the caller
    // writes in its own way.
    const auto flush = [&](std::size_t end) {
        AppendUtf8(bytes, path.substr(start, end - start));
        start = end + 1;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == u'\\') {
            flush(i);
            bytes += '/';
        } else if (IsEscapedByte(c) && !(i > 0 && path[i - 1] >= 0xD800 && path[i - 1] <= 0xDBFF)) {
            // A unit with a high surrogate before it is no escape: in D83D DC00 the DC00 stays in
            // the run, to be encoded with its partner.
            flush(i);
            bytes += static_cast<char>(c - kEscapeBase);
        }
    }
    flush(path.size());
    return bytes;
}

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// `byte` must not exceed 0xFF, or the first index leaves kHex; 0xE9 gives "\xE9".
void AppendHexByte(std::u16string& shown, unsigned byte) {
    shown += u"\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
}

std::u16string Display(std::u16string_view text, bool oneLine) {
    std::u16string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            shown += u'/';
        } else if (IsEscapedByte(c) && !(i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF)) {
            const unsigned byte = c - kEscapeBase;
            if (byte == '\\') {
                shown += u'\\';
            } else {
                AppendHexByte(shown, byte);
            }
        } else if (oneLine && (c == u'\n' || c == u'\r')) {
            AppendHexByte(shown, c);
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::u16string DisplayPosixText(std::u16string_view text) { return Display(text, false); }

std::u16string DisplayPosixLine(std::u16string_view line) { return Display(line, true); }

} // namespace orvalen
