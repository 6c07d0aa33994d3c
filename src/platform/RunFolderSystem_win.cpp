#include "RunFolderSystem.h"

#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <functional>

namespace orvalen {
namespace {

// Calls `visit` with every entry of `folder` that matches `pattern`, "."
// and ".." left out. False when the folder cannot be listed.
bool ForEachEntry(const std::u16string& folder, const std::u16string& pattern,
                  const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
    WIN32_FIND_DATAW data;
    HANDLE found = ::FindFirstFileW(AsWide(folder + u"\\" + pattern), &data);
    if (found == INVALID_HANDLE_VALUE) return false;
    UniqueFindHandle find(found);
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        visit(data);
    } while (::FindNextFileW(found, &data));
    return true;
}

bool IsFolderEntry(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool IsLinkEntry(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

} // namespace

LocalTime LocalTimeNow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

bool IsFile(const std::u16string& path) {
    const DWORD attributes = ::GetFileAttributesW(AsWide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::u16string& path) {
    const DWORD attributes = ::GetFileAttributesW(AsWide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeNewFolder(const std::u16string& path) {
    if (::CreateDirectoryW(AsWide(path), nullptr)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return false;
    throw CannotCreateFileError(path, error);
}

std::vector<std::u16string> SubfolderNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    ForEachEntry(folder, u"*", [&](const WIN32_FIND_DATAW& data) {
        if (IsFolderEntry(data) && !IsLinkEntry(data)) names.push_back(FromWide(data.cFileName));
    });
    return names;
}

bool HoldsFileMatching(const std::u16string& folder, const std::u16string& pattern) {
    // The system's own matching, which del uses too (short names included).
    bool found = false;
    ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAW& data) { found = found || !IsFolderEntry(data); });
    return found;
}

bool RemoveFolderWithFiles(const std::u16string& folder) noexcept {
    try {
        bool holdsFolder = false;
        ForEachEntry(folder, u"*",
                     [&](const WIN32_FIND_DATAW& data) { holdsFolder = holdsFolder || IsFolderEntry(data); });
        if (holdsFolder) return false;
        ForEachEntry(folder, u"*", [&](const WIN32_FIND_DATAW& data) {
            ::DeleteFileW(AsWide(folder + u"\\" + FromWide(data.cFileName)));
        });
        return ::RemoveDirectoryW(AsWide(folder)) != FALSE;
    } catch (...) {
        return false; // no memory for a name: the folder stays for a later Run
    }
}

} // namespace orvalen
