#include "RunFolderSystem.h"

#include "FileAttributes_win.h"
#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <utility>

namespace orvalen {
namespace {

// Deletes the files directly inside `folder`; false, and nothing deleted,
// when it holds a subfolder, which no Run makes.
bool DeleteFilesIn(const std::u16string& folder) {
    const auto files = FilesOnlyIn(folder);
    if (!files) return false;
    for (const std::u16string& name : *files)
        ::DeleteFileW(AsWide(folder + u"\\" + name));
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
    return attributes != INVALID_FILE_ATTRIBUTES && !IsFolderAttribute(attributes);
}

bool IsFolder(const std::u16string& path) { return IsFolderAttribute(::GetFileAttributesW(AsWide(path))); }

bool MakeNewFolder(const std::u16string& path) {
    if (::CreateDirectoryW(AsWide(path), nullptr)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return false;
    throw CannotCreateFileError(path, error);
}

struct FolderHold::Open {
    UniqueHandle folder;
};

FolderHold::FolderHold(std::unique_ptr<Open> open) : open_(std::move(open)) {}
FolderHold::FolderHold(FolderHold&& other) noexcept = default;
FolderHold& FolderHold::operator=(FolderHold&& other) noexcept = default;
FolderHold::~FolderHold() = default;

std::optional<FolderHold> FolderHold::Take(const std::u16string& folder) {
    HANDLE opened = OpenFolder(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    return FolderHold(std::make_unique<Open>(UniqueHandle(opened)));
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
