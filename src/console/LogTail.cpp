#include "LogTail.h"

#include "AppError.h"
#include "FileBytes.h"
#include "TextFile.h"
#include "Utf.h"

#include <cerrno>
#include <cstring>

namespace orvalen {

std::u16string LastLineIn(std::string_view tail) {
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.remove_suffix(1);
    const std::size_t lineStart = tail.find_last_of("\r\n");
    return FromUtf8(std::string(lineStart == std::string_view::npos ? tail : tail.substr(lineStart + 1)));
}

std::u16string LastLineOf(const std::u16string& path) {
    // ffmpeg's last line is short; the end of the file holds it.
    const std::optional<std::string> bytes = ReadFileTail(path, 4096);
    return bytes ? LastLineIn(*bytes) : std::u16string();
}

std::u16string FailureIn(std::string_view tail) {
    const std::string_view full = std::strerror(ENOSPC);
    if (tail.find(full) != std::string_view::npos) return FromUtf8(std::string(full));
    return LastLineIn(tail);
}

std::u16string FailureOf(const std::u16string& path) {
    // The lines after the failed write are few; the progress lines before
    // them are rewritten in place, so this holds them with room to spare.
    const std::optional<std::string> bytes = ReadFileTail(path, 16384);
    return bytes ? FailureIn(*bytes) : std::u16string();
}

bool CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
    const std::optional<std::string> bytes = ReadFileTail(from, UINT64_MAX);
    if (!bytes) return false;
    try {
        SaveFileBytes(to, *bytes);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

} // namespace orvalen
