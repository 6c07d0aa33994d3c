#include "MergeText.h"

#include "ConsoleCodePage.h"
#include "Utf.h"

namespace orvalen {

std::u16string ConcatEntry(std::u16string_view path) {
    std::u16string entry = u"file '";
    for (char16_t c : path) {
        if (c == u'\'')
            entry += u"'\\''";
        else
            entry += c;
    }
    entry += u"'";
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

std::u16string ConcatListPath(std::u16string_view tmp_dir, std::u16string_view group) {
    return std::u16string(tmp_dir) + u"\\qv_" + std::u16string(group) + u".txt";
}

std::u16string GroupCommand(std::u16string_view cur_dir, std::u16string_view tmp_dir, std::u16string_view group,
                            std::u16string_view target_dir) {
    const std::u16string list = ConcatListPath(DoublePercent(tmp_dir), DoublePercent(group));
    return u"\"" + DoublePercent(cur_dir) + u"\\ffmpeg.exe\" -f concat -safe 0 -i \"" + list + u"\" -c copy \"" +
           DoublePercent(target_dir) + u"\\" + DoublePercent(group) + u".mp4\" || pause";
}

std::u16string CleanupLine(std::u16string_view tmp_dir) { return u"del \"" + DoublePercent(tmp_dir) + u"\\qv_*.txt\""; }

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

std::string EncodeConcatList(const std::vector<std::u16string>& lines) { return ToUtf8(JoinLines(lines)); }

std::string EncodeMergeScript(const std::vector<std::u16string>& lines) {
    const std::u16string text = JoinLines(lines);
    if (std::optional<std::string> console = EncodeForConsole(text)) return *console;
    return "@chcp 65001 >nul\r\n" + ToUtf8(text);
}

} // namespace orvalen
