#include "ProcessFolders_win.h"

#include "AppError.h"
#include "SystemError_win.h"
#include "WideText.h"

#include <windows.h>

#include <shlobj.h>

namespace orvalen {

std::u16string CurrentDirectory() {
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    while (needed != 0) {
        std::wstring buffer(needed, L'\0');
        DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
        if (length == 0) break;
        if (length < needed) return FromWide({buffer.data(), length});
        needed = length;
    }
    throw AppError(SystemErrorText(::GetLastError()));
}

std::optional<std::u16string> VideosFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_MYVIDEO, nullptr, SHGFP_TYPE_CURRENT, path))) return std::nullopt;
    return FromWide(path);
}

} // namespace orvalen
