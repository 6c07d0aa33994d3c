#pragma once
// Windows only: the text of a call that fills a buffer of the caller's size,
// of any length. Many Win32 calls work so: called with a buffer too small,
// they report the size they need; the text can also grow between two calls
// (another thread changes the current directory or a variable), so the
// caller asks again until it fits.
#include "WideText_win.h"

#include <windows.h>

#include <optional>
#include <string>

namespace orvalen {

// `call(buffer, size)` fills `buffer` of `size` characters and returns, as
// GetCurrentDirectoryW, GetEnvironmentVariableW, GetFullPathNameW and
// GetSystemDirectoryW do: the length of the text, without its terminating
// null, when it fits; the size it needs (at least `size`) when it does not;
// 0 on failure. Gives the text, or nullopt when a call returns 0; the
// system's error code is then in GetLastError.
template <class Call> std::optional<std::u16string> TextOfGrowingBuffer(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD result = call(buffer.data(), size);
        if (result == 0) return std::nullopt;
        if (result < size) return FromWide({buffer.data(), result});
        buffer.assign(result, L'\0');
    }
}

} // namespace orvalen
