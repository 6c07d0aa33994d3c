#include "FileSystemName.h"

#include "WideText_win.h"

#include <windows.h>

#include <string>

namespace orvalen {

std::u16string FileSystemName(const std::u16string& folder) {
    // The volume's root ("E:\", "\\server\share\", or the folder a volume
    // is mounted on), which GetVolumeInformationW asks for.
    std::wstring root(MAX_PATH + 1, L'\0');
    if (!::GetVolumePathNameW(AsWide(folder), root.data(), static_cast<DWORD>(root.size()))) return {};
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) return {};
    return FromWide(name);
}

} // namespace orvalen
