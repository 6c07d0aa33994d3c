/*
 * Carries out the folder, rename and file-opening steps of a clip move with Win32 calls. A refused
 * call shows in the return value, and GetLastError picks the reason where there are several. The
 * probe and the clip reader each open a handle of their own and have it closed before the result
 * is used.
 */
#include "MoveHost.h"

#include "Handles_win.h"
#include "ReadAt_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <vector>

namespace orvalen {
namespace {

constexpr char16_t kProbeName[] = u"\\.orvalen-merge-probe";

} // namespace

std::u16string ResolvedFolder(const std::u16string& folder) {
    // Worked out from the text and the current folder, not from the disk. The first call gives the
    // size with the closing zero, the second the length without it, so got >= needed means the
    // buffer was too small.
    const DWORD needed = ::GetFullPathNameW(AsWide(folder), 0, nullptr, nullptr);
    if (needed == 0) return folder;
    std::vector<wchar_t> full(needed);
    const DWORD got = ::GetFullPathNameW(AsWide(folder), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return folder;
    return std::u16string(reinterpret_cast<const char16_t*>(full.data()), got);
}

bool HostNamesFoldCase() { return true; }

bool MakeFolders(const std::u16string& folder) {
    if (::CreateDirectoryW(AsWide(folder), nullptr)) return true;
    DWORD error = ::GetLastError();
    // A plain file can hold the name too, so only the directory attribute makes this a success.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(AsWide(folder));
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // This error means a folder above is missing: with just D:\a there, D:\a\b\c makes D:\a\b
    // first, then itself.
    if (error != ERROR_PATH_NOT_FOUND) return false;
    const std::size_t slash = folder.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0) return false;
    if (!MakeFolders(folder.substr(0, slash))) return false;
    return ::CreateDirectoryW(AsWide(folder), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// The system refuses a folder that holds anything, so a file written at the last moment keeps its
// folder without a check here.
bool RemoveEmptyFolder(const std::u16string& folder) { return ::RemoveDirectoryW(AsWide(folder)) != 0; }

MoveRefusal ProbeMove(const std::u16string& dir, const std::u16string& source) {
    const std::u16string inDir = dir + kProbeName;
    const std::u16string inSource = source + kProbeName;
    // Opened without sharing, so the handle has to be closed before the rename can work.
    HANDLE made =
        ::CreateFileW(AsWide(inDir), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) return MoveRefusal::NotWritable;
    ::CloseHandle(made);
    // No MOVEFILE_COPY_ALLOWED: a rename or nothing, as the moves do.
    if (!::MoveFileExW(AsWide(inDir), AsWide(inSource), 0)) {
        // Read before DeleteFileW, which can replace the last error.
        const DWORD error = ::GetLastError();
        ::DeleteFileW(AsWide(inDir));
        return error == ERROR_NOT_SAME_DEVICE ? MoveRefusal::OtherFileSystem : MoveRefusal::SourceNotWritable;
    }
    ::DeleteFileW(AsWide(inSource));
    return MoveRefusal::None;
}

MediaCounts ReadFileMediaCounts(const std::u16string& path) {
    MediaCounts counts;
    // Sharing writes and deletes lets a file be read that another program still holds open.
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        counts.condition = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ClipCondition::Missing
                                                                                          : ClipCondition::Unreadable;
        return counts;
    }
    const UniqueHandle file(opened);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) {
        counts.condition = ClipCondition::Unreadable;
        return counts;
    }
    ReadAtPosition reader(file.get());
    return ReadMediaCounts(static_cast<std::uint64_t>(size.QuadPart),
                           [&reader](std::uint64_t offset, std::span<unsigned char> buffer) {
                               return reader.ReadAt(offset, buffer);
                           });
}

} // namespace orvalen
