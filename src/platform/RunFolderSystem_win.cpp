#include "RunFolderSystem.h"

#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <functional>
#include <utility>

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

// Deletes the files directly inside `folder`; false, and nothing deleted,
// when it holds a subfolder, which no Run makes.
bool DeleteFilesIn(const std::u16string& folder) {
    bool holdsFolder = false;
    ForEachEntry(folder, u"*", [&](const WIN32_FIND_DATAW& data) { holdsFolder = holdsFolder || IsFolderEntry(data); });
    if (holdsFolder) return false;
    ForEachEntry(folder, u"*",
                 [&](const WIN32_FIND_DATAW& data) { ::DeleteFileW(AsWide(folder + u"\\" + FromWide(data.cFileName))); });
    return true;
}

// The folder itself, never a link in its place. A hold asks to list the
// folder and lets others only read it; a removal asks to add files to it,
// which no directory handle of the program otherwise asks for. Each then
// meets the other with a sharing violation, whichever comes second, while
// listing the folder, and making and deleting files in it, stay open to
// everybody.
HANDLE OpenFolder(const std::u16string& folder, DWORD access, DWORD share) {
    return ::CreateFileW(AsWide(folder), access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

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

std::optional<FolderHold> FolderHold::Take(const std::u16string& folder) {
    HANDLE opened = OpenFolder(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    return FolderHold(reinterpret_cast<std::intptr_t>(opened));
}

FolderHold::FolderHold(FolderHold&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

FolderHold::~FolderHold() { Release(); }

void FolderHold::Release() noexcept {
    if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = 0;
}

void RemoveUnheldFolder(const std::u16string& folder, const std::u16string& keepPattern) noexcept {
    try {
        HANDLE opened = OpenFolder(folder, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (opened == INVALID_HANDLE_VALUE) return; // held by a Run at work, or gone
        {
            UniqueHandle taken(opened);
            if (HoldsFileMatching(folder, keepPattern) || !DeleteFilesIn(folder)) return;
        }
        // Empty now. A Run that holds it from here on keeps it: the removal
        // asks for DELETE access, which the hold does not share.
        ::RemoveDirectoryW(AsWide(folder));
    } catch (...) {
        // no memory for a name: the folder stays for a later Run
    }
}

bool RemoveFolderWithFiles(const std::u16string& folder) noexcept {
    try {
        return DeleteFilesIn(folder) && ::RemoveDirectoryW(AsWide(folder)) != FALSE;
    } catch (...) {
        return false; // no memory for a name: the folder stays for a later Run
    }
}

} // namespace orvalen
