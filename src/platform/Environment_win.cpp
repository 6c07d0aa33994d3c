#include "Environment.h"

#include "GrowingBuffer_win.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {

std::u16string GetEnvironmentText(std::u16string_view name) {
    const std::u16string key(name);
    // A variable that is not set and one set to the empty text both give 0.
    return TextOfGrowingBuffer(
               [&key](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(AsWide(key), buffer, size); })
        .value_or(std::u16string());
}

} // namespace orvalen
