/*
 * Turns Win32 error codes into readable text and into the error for a file that cannot be created.
 * The text functions go through SystemErrorText, while CannotCreateFileError passes on the raw
 * code with the full path. Nothing here reads GetLastError; the caller hands the code in.
 */
#include "SystemError_win.h"

#include "AbsolutePath.h"
#include "SystemCodeText.h"
#include "WideText_win.h"

namespace orvalen {

std::u16string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FromWide copies the message, so the system's buffer can be freed next. A code without a
    // message leaves length 0 and gives an empty text.
    std::u16string text = length != 0 ? FromWide({buffer, length}) : std::u16string();
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    // Only one full stop goes, and only after the line break behind it is gone.
    if (!text.empty() && text.back() == u'.') text.pop_back();
    return text;
}

std::u16string FailedCallText(std::u16string_view operation, DWORD error) {
    return std::u16string(operation) + u" failed: " + SystemErrorText(error);
}

std::u16string SystemCodeText(std::uint32_t code) { return SystemErrorText(static_cast<DWORD>(code)); }

AppError CannotCreateFileError(const std::u16string& path, DWORD error) {
    return AppError(ErrorKind::CannotCreateFile, AbsolutePath(path), u"CreateFileW", error);
}

} // namespace orvalen
