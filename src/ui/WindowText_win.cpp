/*
 * Reads control text into a buffer sized from the length Windows reports, plus one character for
 * the terminating null. The count that the copying call returns, not the reported length, decides
 * how much is kept.
 */
#include "WindowText_win.h"

#include "WideText_win.h"

namespace orvalen {

std::u16string WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
    return FromWide({text.data(), static_cast<std::size_t>(copied)});
}

void SetText(HWND hwnd, const std::u16string& text) { ::SetWindowTextW(hwnd, AsWide(text)); }

std::u16string SelectedComboText(HWND combo) {
    LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // With no item selected there is no index to ask about, so the result is empty.
    if (index == CB_ERR) return {};
    LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    LRESULT copied = ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    if (copied == CB_ERR) return {};
    return FromWide({text.data(), static_cast<std::size_t>(copied)});
}

} // namespace orvalen
