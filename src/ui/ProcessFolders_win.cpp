/*
 * Asks Windows for two folders, and treats a failure as an error for the first but as an ordinary
 * absence for the second.
 */
#include "ProcessFolders_win.h"

#include "AppError.h"
#include "GrowingBuffer_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <shlobj.h>

namespace orvalen {

std::u16string CurrentDirectory() {
    const auto directory =
        TextOfGrowingBuffer([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); });
    if (!directory) throw AppError(ErrorKind::SystemRefused, {}, u"GetCurrentDirectoryW", ::GetLastError());
    return *directory;
}

std::optional<std::u16string> VideosFolder() {
    // SHGetFolderPathW writes at most MAX_PATH characters, so this fixed buffer is enough.
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_MYVIDEO, nullptr, SHGFP_TYPE_CURRENT, path))) return std::nullopt;
    return FromWide(path);
}

} // namespace orvalen
