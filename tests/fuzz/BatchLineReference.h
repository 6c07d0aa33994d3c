#pragma once
// How cmd reads one line of a batch file, as far as the merge script's
// lines need it, written to hold the script's text to:
//  1. Percent signs are read first, over the whole line and inside quotes
//     too: "%%" is one percent sign; any other percent sign starts an
//     expansion (%1, %~dp0, %NAME%), which a literal text must never do.
//  2. Double quotes open and close quoted runs. Outside them "^" takes the
//     next character literally; "&", "|", "<", ">", "(" and ")" are
//     operators, and spaces and tabs separate words. Inside them every
//     character stands for itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen::fuzz {

struct BatchToken {
    enum Kind { Word, Operator };
    Kind kind;
    // A word keeps its quote characters, so "C:\x y" and C:\x y differ;
    // carets are gone.
    std::u16string text;

    friend bool operator==(const BatchToken&, const BatchToken&) = default;
};

// A word that is one quoted run, as the script writes each path.
inline BatchToken QuotedWord(std::u16string_view text) {
    return {BatchToken::Word, u"\"" + std::u16string(text) + u"\""};
}
inline BatchToken BareWord(std::u16string_view text) { return {BatchToken::Word, std::u16string(text)}; }

// Step 1; nullopt when some percent sign would expand.
inline std::optional<std::u16string> ReadPercentSigns(std::u16string_view line) {
    std::u16string read;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != u'%') {
            read += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == u'%') {
            read += u'%';
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return read;
}

// Steps 1 and 2; nullopt when a percent sign would expand, when the line
// holds a line break or ends inside quotes.
inline std::optional<std::vector<BatchToken>> SplitBatchLine(std::u16string_view line) {
    if (line.find_first_of(u"\r\n") != std::u16string_view::npos) return std::nullopt;
    const std::optional<std::u16string> read = ReadPercentSigns(line);
    if (!read) return std::nullopt;
    const std::u16string_view text = *read;
    auto is_operator = [](char16_t c) { return std::u16string_view(u"&|<>()").find(c) != std::u16string_view::npos; };
    std::vector<BatchToken> tokens;
    std::u16string word;
    bool in_word = false;
    auto add = [&](char16_t c) {
        word += c;
        in_word = true;
    };
    auto end_word = [&] {
        if (in_word) tokens.push_back({BatchToken::Word, word});
        word.clear();
        in_word = false;
    };
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quoted) {
            add(c);
            if (c == u'"') quoted = false;
        } else if (c == u'"') {
            add(c);
            quoted = true;
        } else if (c == u'^') {
            if (i + 1 == text.size()) return std::nullopt;
            add(text[++i]);
        } else if (is_operator(c)) {
            end_word();
            // Doubled "&&", "||" and ">>" are one operator.
            std::u16string op(1, c);
            if ((c == u'&' || c == u'|' || c == u'>') && i + 1 < text.size() && text[i + 1] == c) op += text[++i];
            tokens.push_back({BatchToken::Operator, op});
        } else if (c == u' ' || c == u'\t') {
            end_word();
        } else {
            add(c);
        }
    }
    if (quoted) return std::nullopt;
    end_word();
    return tokens;
}

} // namespace orvalen::fuzz
