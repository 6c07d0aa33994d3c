#pragma once
// Texts about the program that the window shows. The home-page address is
// both shown and opened, so it lives here once.

namespace orvalen {

inline constexpr wchar_t kHomePageAddress[] = L"https://orvalen.github.io/";
inline constexpr wchar_t kCreditsLine[] = L"Copyright \u00A9 2026 the Orvalen project. MIT License.";

} // namespace orvalen
