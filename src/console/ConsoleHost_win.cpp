#include "ConsoleHost.h"

#include "AppError.h"
#include "Handles_win.h"
#include "LogTail.h"
#include "TextFile.h"
#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace orvalen {
namespace {

// The one stop of the program, which the console's handler thread asks.
std::stop_source& InterruptSource() {
    static std::stop_source source;
    return source;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        InterruptSource().request_stop();
        return TRUE;
    default:
        return FALSE;
    }
}

// The file's last `tail` bytes, or all of it when `tail` is 0; read
// whatever other handles are open on it.
std::optional<std::string> ReadShared(const std::u16string& path, std::int64_t tail) {
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    const UniqueHandle file(opened);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) return std::nullopt;
    LARGE_INTEGER start;
    start.QuadPart = tail != 0 && size.QuadPart > tail ? size.QuadPart - tail : 0;
    if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart - start.QuadPart), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
}

} // namespace

void PrintText(std::u16string_view text) {
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(output, &mode)) {
        ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    ::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void PrintLine(std::u16string_view line) { PrintText(std::u16string(line) + u"\n"); }

InterruptStop::InterruptStop() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptStop::~InterruptStop() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

std::stop_token InterruptStop::Token() const { return InterruptSource().get_token(); }

std::optional<std::chrono::seconds> FileAge(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(AsWide(path), GetFileExInfoStandard, &data)) return std::nullopt;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const std::uint64_t written = ticks(data.ftLastWriteTime);
    const std::uint64_t current = ticks(now);
    // FILETIME counts 100 ns.
    return std::chrono::seconds(current > written ? (current - written) / 10'000'000 : 0);
}

bool RenameFile(const std::u16string& from, const std::u16string& to) {
    return ::MoveFileExW(AsWide(from), AsWide(to), 0) != 0;
}

bool CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
    const std::optional<std::string> bytes = ReadShared(from, 0);
    if (!bytes) return false;
    try {
        SaveFileBytes(to, *bytes);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool RemoveFile(const std::u16string& path) { return ::DeleteFileW(AsWide(path)) != 0; }

std::u16string LastLineOf(const std::u16string& path) {
    // ffmpeg's last line is short; the end of the file holds it.
    const std::optional<std::string> bytes = ReadShared(path, 4096);
    return bytes ? LastLineIn(*bytes) : std::u16string();
}

} // namespace orvalen
