#pragma once
// Windows only: wchar_t is a UTF-16 code unit there, so the core's text and
// the API's text are the same bytes.
#include <string>
#include <string_view>

namespace orvalen {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows builds only");

inline const wchar_t* AsWide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

} // namespace orvalen
