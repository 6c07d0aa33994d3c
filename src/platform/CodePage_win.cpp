#include "CodePage.h"

#include <windows.h>

namespace orvalen {

std::optional<std::string> EncodeInCodePage(std::u16string_view text, CodePage codePage) {
    if (text.empty()) return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const UINT id = codePage.Id();
    // UTF-8 takes neither the best-fit flag nor the default-character report.
    const bool utf8 = id == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    int size = ::WideCharToMultiByte(id, flags, wide, length, nullptr, 0, nullptr, usedDefaultOut);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(id, flags, wide, length, bytes.data(), size, nullptr, usedDefaultOut);
    // The flags rule out best-fit and default characters; reading the bytes
    // back confirms that every character survived exactly.
    int back = ::MultiByteToWideChar(id, 0, bytes.data(), size, nullptr, 0);
    std::wstring roundTrip(static_cast<std::size_t>(back), L'\0');
    ::MultiByteToWideChar(id, 0, bytes.data(), size, roundTrip.data(), back);
    if (roundTrip != std::wstring_view(wide, text.size())) return std::nullopt;
    return bytes;
}

} // namespace orvalen
