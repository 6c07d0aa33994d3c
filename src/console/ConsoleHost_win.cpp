/*
 * Gives a console program on Windows its text output, a stop that the keyboard can ask for, and a
 * few file helpers. Console events arrive on a thread of their own and only mark one process-wide
 * stop source; the work sees that through a token from InterruptStop and ends itself.
 */
#include "ConsoleHost.h"

#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace orvalen {
namespace {

// The one stop of the program, which the console's handler thread asks.
std::stop_source& InterruptSource() {
    // Built on first use, which C++ makes thread-safe. A stop source cannot be reset, so after one
    // request every later token is stopped from the start.
    static std::stop_source source;
    return source;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        InterruptSource().request_stop();
        // TRUE keeps the default handler from ending the process at Ctrl+C or Ctrl+Break, which
        // leaves the work time to wind down.
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void PrintText(std::u16string_view text) {
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    // Succeeds only for a real console, which takes UTF-16; a file or a pipe fails here and gets
    // UTF-8 bytes.
    if (::GetConsoleMode(output, &mode)) {
        ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    ::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void PrintLine(std::u16string_view line) {
    // Windows' own names hold no line break, but a share of another system
    // (Wine's Z: drive) shows names that do.
    std::u16string shown;
    for (const char16_t c : line) {
        if (c == u'\n' || c == u'\r') {
            shown += c == u'\n' ? u"\\x0A" : u"\\x0D";
        } else {
            shown += c;
        }
    }
    PrintText(shown + u"\n");
}

InterruptStop::InterruptStop() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptStop::~InterruptStop() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

std::stop_token InterruptStop::Token() const { return InterruptSource().get_token(); }

std::optional<std::chrono::seconds> FileAge(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(AsWide(path), GetFileExInfoStandard, &data)) return std::nullopt;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const std::uint64_t written = ticks(data.ftLastWriteTime);
    // A write time ahead of the clock gives age 0, as the unsigned difference would wrap;
    // 25,000,000 ticks give 2 s.
    const std::uint64_t current = ticks(now);
    // FILETIME counts 100 ns.
    return std::chrono::seconds(current > written ? (current - written) / 10'000'000 : 0);
}

bool RenameFile(const std::u16string& from, const std::u16string& to) {
    // Without flags the move fails when `to` exists or lies on another volume.
    return ::MoveFileExW(AsWide(from), AsWide(to), 0) != 0;
}

bool RemoveFile(const std::u16string& path) { return ::DeleteFileW(AsWide(path)) != 0; }

} // namespace orvalen
