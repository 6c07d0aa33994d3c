#include "MergeText.h"

#include "PosixNames.h"
#include "Utf.h"

#include <algorithm>
#include <cstdint>

namespace orvalen {
namespace {

// Counted in blocks with narrow counters, which the compiler turns into
// vector instructions; a plain count over char16_t is not.
std::size_t CountOf(std::u16string_view text, char16_t wanted) {
    constexpr std::size_t kBlock = 32;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        std::uint16_t hits = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            hits += text[i + k] == wanted;
        count += hits;
    }
    for (; i < text.size(); ++i)
        count += text[i] == wanted;
    return count;
}

// The length of the lines' text with a CR LF after each: the size of their
// bytes when they are ASCII.
std::size_t TextLength(const std::vector<std::u16string>& lines) {
    std::size_t length = 0;
    for (const std::u16string& line : lines)
        length += line.size() + 2;
    return length;
}

// Every line in UTF-8 and followed by CR LF, encoded line by line into one
// buffer without a joined UTF-16 copy first.
std::string Utf8Lines(const std::vector<std::u16string>& lines) {
    std::string bytes;
    bytes.reserve(TextLength(lines));
    for (const std::u16string& line : lines) {
        AppendUtf8(bytes, line);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

std::u16string ConcatEntry(std::u16string_view path) {
    constexpr std::u16string_view kOpening = u"file '";
    constexpr std::u16string_view kEscapedApostrophe = u"'\\''";
    const std::size_t apostrophes = CountOf(path, u'\'');
    // One entry is made for every clip: sized once, and copied whole when
    // there is nothing to escape, as in nearly every path.
    std::u16string entry;
    entry.reserve(kOpening.size() + path.size() + apostrophes * (kEscapedApostrophe.size() - 1) + 1);
    entry += kOpening;
    if (apostrophes == 0) {
        entry += path;
    } else {
        for (char16_t c : path) {
            if (c == u'\'')
                entry += kEscapedApostrophe;
            else
                entry += c;
        }
    }
    entry += u'\'';
    return entry;
}

std::u16string DoublePercent(std::u16string_view text) {
    std::u16string doubled;
    doubled.reserve(text.size());
    for (char16_t c : text) {
        doubled += c;
        if (c == u'%') doubled += c;
    }
    return doubled;
}

std::u16string ConcatListPattern() { return std::u16string(kListPrefix) + u"*.txt"; }

std::u16string ConcatListPath(std::u16string_view tmp_dir, std::u16string_view group) {
    return std::u16string(tmp_dir) + u"\\" + std::u16string(kListPrefix) + std::u16string(group) + u".txt";
}

std::vector<std::u16string> GroupArguments(std::u16string_view list, GroupSound sound, GroupClips clips) {
    std::vector<std::u16string> arguments;
    if (clips == GroupClips::SomeCutShort) arguments.insert(arguments.end(), {u"-fflags", u"+discardcorrupt"});
    arguments.insert(arguments.end(), {u"-f", u"concat", u"-safe", u"0", u"-i", std::u16string(list)});
    // A re-encoded sound track is written sample after sample, so where the
    // clips' sound is shorter or longer than their pictures it would slip
    // against them a little more at every clip. The resampler follows the
    // timestamps instead: it fills each gap with silence and cuts each
    // overlap as soon as it exceeds 10 ms (the default waits for 100 ms).
    // The AAC encoder's fast coder costs a fraction of its default search
    // (twoloop) for a camera's microphone at these rates.
    if (!sound.Converted()) {
        arguments.insert(arguments.end(), {u"-c", u"copy"});
    } else {
        const std::string kbps = std::to_string(sound.aacKbps) + "k";
        arguments.insert(arguments.end(),
                         {u"-c:v", u"copy", u"-c:a", u"aac", u"-aac_coder", u"fast", u"-b:a",
                          std::u16string(kbps.begin(), kbps.end()), u"-af", u"aresample=async=1:min_hard_comp=0.01"});
    }
    return arguments;
}

std::u16string GroupVideoPath(std::u16string_view target_dir, std::u16string_view group) {
    return std::u16string(target_dir) + u"\\" + std::u16string(group) + u".mp4";
}

std::u16string GroupCommandLine(std::u16string_view cur_dir, const std::vector<std::u16string>& arguments,
                                std::u16string_view list, std::u16string_view video) {
    // Only the paths hold spaces and percent signs: the list, the one
    // argument that is a path, and the video are quoted; the options are
    // written as they are.
    std::u16string line = u"\"" + DoublePercent(cur_dir) + u"\\ffmpeg.exe\"";
    for (const std::u16string& argument : arguments) {
        line += u' ';
        if (argument == list)
            line += u"\"" + DoublePercent(argument) + u"\"";
        else
            line += argument;
    }
    return line + u" \"" + DoublePercent(video) + u"\" || pause";
}

std::u16string GroupCommand(std::u16string_view cur_dir, std::u16string_view tmp_dir, std::u16string_view group,
                            std::u16string_view target_dir, GroupSound sound, GroupClips clips) {
    const std::u16string list = ConcatListPath(tmp_dir, group);
    return GroupCommandLine(cur_dir, GroupArguments(list, sound, clips), list, GroupVideoPath(target_dir, group));
}

std::u16string CleanupLine(std::u16string_view tmp_dir) {
    return u"del \"" + DoublePercent(tmp_dir) + u"\\" + ConcatListPattern() + u"\"";
}

std::string EncodeConcatList(const std::vector<std::u16string>& lines) { return Utf8Lines(lines); }

void ConcatList::AddPosix(std::u16string_view path) {
    bytes_ += "file '";
    for (char byte : ToPosixName(path)) {
        if (byte == '\'')
            bytes_ += "'\\''";
        else
            bytes_ += byte;
    }
    bytes_ += "'\n";
}

void ConcatList::Add(std::u16string_view path) {
    if (form_ == ListPathForm::Posix) return AddPosix(path);
    // Nearly every path is ASCII and has no apostrophe. It is copied in one
    // pass without branches, which the compiler turns into vector
    // instructions, and checked afterwards; any other path is made again
    // the long way.
    constexpr std::string_view kOpening = "file '";
    constexpr std::string_view kClosing = "'\r\n";
    const std::size_t start = bytes_.size();
    bytes_.resize(start + kOpening.size() + path.size() + kClosing.size());
    char* next = std::copy(kOpening.begin(), kOpening.end(), bytes_.data() + start);
    // Both checks in one mask: an apostrophe's code unit is made to look
    // like a character outside ASCII.
    char16_t bits = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        bits |= c == u'\'' ? 0x80 : c;
        next[i] = static_cast<char>(c);
    }
    std::copy(kClosing.begin(), kClosing.end(), next + path.size());
    if (bits < 0x80) return;

    bytes_.resize(start);
    AppendUtf8(bytes_, ConcatEntry(path));
    bytes_ += "\r\n";
}

std::string EncodeMergeScript(const std::vector<std::u16string>& lines, CodePage consoleCodePage) {
    // Line by line, without a joined copy of the whole script: console code
    // pages carry no state from one character to the next and all spell
    // CR LF alike, so the bytes are those of the whole text.
    std::string bytes;
    bytes.reserve(TextLength(lines));
    for (const std::u16string& line : lines) {
        const std::optional<std::string> console = EncodeInCodePage(line, consoleCodePage);
        if (!console) return "@chcp 65001 >nul\r\n" + Utf8Lines(lines);
        bytes += *console;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace orvalen
