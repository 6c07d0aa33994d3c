#include "FinalPath.h"

#include "GrowingBuffer_win.h"
#include "Handles_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <string_view>

namespace orvalen {

std::optional<std::u16string> FinalPath(const std::u16string& path) {
    // No access rights are asked for: the name needs none. Backup semantics
    // open a folder as well as a file; without FILE_FLAG_OPEN_REPARSE_POINT
    // the open follows every link and junction to its end.
    HANDLE opened = ::CreateFileW(AsWide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    const UniqueHandle handle(opened);
    std::optional<std::u16string> final = TextOfGrowingBuffer([opened](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(opened, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    if (!final) return std::nullopt;
    // The call names the place in its long form, "\\?\C:\..." or
    // "\\?\UNC\server\share\..."; the paths it is compared with are in
    // the ordinary form.
    constexpr std::u16string_view kShare = u"\\\\?\\UNC\\";
    constexpr std::u16string_view kLong = u"\\\\?\\";
    if (final->starts_with(kShare)) return u"\\\\" + final->substr(kShare.size());
    if (final->starts_with(kLong)) return final->substr(kLong.size());
    return final;
}

} // namespace orvalen
