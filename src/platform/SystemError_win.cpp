#include "SystemError_win.h"

#include "GrowingBuffer_win.h"
#include "SystemCodeText.h"
#include "WideText_win.h"

namespace orvalen {
namespace {

// The absolute form of a path, as GetFullPathNameW gives it; the path itself
// when the system cannot form one.
std::u16string FullPathName(const std::u16string& path) {
    return TextOfGrowingBuffer(
               [&path](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(AsWide(path), size, buffer, nullptr); })
        .value_or(path);
}

} // namespace

std::u16string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = length != 0 ? FromWide({buffer, length}) : std::u16string();
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    if (!text.empty() && text.back() == u'.') text.pop_back();
    return text;
}

std::u16string FailedCallText(std::u16string_view operation, DWORD error) {
    return std::u16string(operation) + u" failed: " + SystemErrorText(error);
}

std::u16string SystemCodeText(std::uint32_t code) { return SystemErrorText(static_cast<DWORD>(code)); }

AppError CannotCreateFileError(const std::u16string& path, DWORD error) {
    return AppError(ErrorKind::CannotCreateFile, FullPathName(path), u"CreateFileW", error);
}

} // namespace orvalen
