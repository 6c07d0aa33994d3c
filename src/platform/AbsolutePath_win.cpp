/*
 * Lets Windows resolve the path, and gives it back as it came when TextOfGrowingBuffer yields no
 * text.
 */
#include "AbsolutePath.h"

#include "GrowingBuffer_win.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {

std::u16string AbsolutePath(const std::u16string& path) {
    if (path.empty()) return path;
    return TextOfGrowingBuffer(
               [&path](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(AsWide(path), size, buffer, nullptr); })
        .value_or(path);
}

} // namespace orvalen
