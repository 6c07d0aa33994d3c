#include "ErrorDisplay_win.h"

#include "AppError.h"
#include "ErrorTexts.h"
#include "ExecutablePath.h"
#include "Utf.h"
#include "WideText_win.h"

#include <algorithm>
#include <exception>

namespace orvalen {

std::u16string ProgramTitle() {
    std::u16string name = ExecutablePath();
    name.erase(0, name.find_last_of(u"\\/") + 1);
    name.erase(std::min(name.find(u'.'), name.size()));
    if (name.size() > 1)
        ::CharLowerBuffW(reinterpret_cast<wchar_t*>(name.data() + 1), static_cast<DWORD>(name.size() - 1));
    return name;
}

std::u16string ErrorDisplayText(std::u16string message) {
    if (!message.empty() && message.back() > u'.') message += u'.';
    return message;
}

void ShowErrorMessage(HWND owner, const std::u16string& message) {
    std::u16string text = ErrorDisplayText(message);
    std::u16string title = ProgramTitle();
    ::MessageBoxW(owner, AsWide(text), AsWide(title), MB_ICONERROR | MB_OK);
}

void ShowCurrentException(HWND owner) noexcept {
    try {
        ShowErrorMessage(owner, CurrentExceptionText());
    } catch (...) {
        // Showing the error failed too (no memory for the text); the program
        // goes on with the next message all the same.
    }
}

} // namespace orvalen
