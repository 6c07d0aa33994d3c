#pragma once
// Reading back what the program writes, written independently of it: a
// strict UTF-8 decoder and the quoting rules of ffmpeg's concat lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen::fuzz {

// The text as UTF-8 can carry it: a surrogate that is not part of a pair
// has no UTF-8 form and becomes U+FFFD, as the Windows conversion does.
inline std::u16string WithoutLoneSurrogates(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
        const bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
        if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            out[i] = 0xFFFD;
        }
    }
    return out;
}

// nullopt unless the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
inline std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes) {
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80) {
            length = 1, point = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2, point = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, point = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4, point = lead & 0x07, smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > bytes.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        if (point < 0x10000) {
            text += static_cast<char16_t>(point);
        } else {
            text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return text;
}

// The text cut at every CR LF; a text that does not end in CR LF has an
// unfinished last line, which gives nullopt.
inline std::optional<std::vector<std::u16string>> SplitCrLfLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(u"\r\n");
        if (end == std::u16string_view::npos) return std::nullopt;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

// One line of a concat list as ffmpeg reads it: a keyword, white space,
// then one token in which single quotes enclose a literal run and, outside
// them, a backslash takes the next character literally; unquoted white
// space ends the token. Gives the file name of a "file" line, nullopt for
// any other line or for anything after the token.
inline std::optional<std::u16string> ParseConcatFileLine(std::u16string_view line) {
    auto is_space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i]))
        ++i;
    const std::size_t keyword_start = i;
    while (i < line.size() && !is_space(line[i]))
        ++i;
    if (line.substr(keyword_start, i - keyword_start) != u"file") return std::nullopt;
    while (i < line.size() && is_space(line[i]))
        ++i;
    std::u16string name;
    while (i < line.size() && !is_space(line[i])) {
        const char16_t c = line[i++];
        if (c == u'\\' && i < line.size()) {
            name += line[i++];
        } else if (c == u'\'') {
            const std::size_t close = line.find(u'\'', i);
            if (close == std::u16string_view::npos) return std::nullopt;
            name += line.substr(i, close - i);
            i = close + 1;
        } else {
            name += c;
        }
    }
    while (i < line.size() && is_space(line[i]))
        ++i;
    if (i != line.size()) return std::nullopt;
    return name;
}

} // namespace orvalen::fuzz
