#include "Environment.h"

#include "WideText.h"

#include <windows.h>

namespace orvalen {

std::u16string GetEnvironmentText(std::u16string_view name) {
    std::u16string key(name);
    DWORD needed = ::GetEnvironmentVariableW(AsWide(key), nullptr, 0);
    while (needed != 0) {
        std::wstring buffer(needed, L'\0');
        DWORD length = ::GetEnvironmentVariableW(AsWide(key), buffer.data(), needed);
        if (length < needed) return FromWide({buffer.data(), length});
        needed = length;
    }
    return {};
}

} // namespace orvalen
