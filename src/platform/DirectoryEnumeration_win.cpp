#include "DirectoryEnumeration_win.h"

#include "FileAttributes_win.h"
#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>

namespace orvalen {
namespace {

// Systems before Windows 7 reject FindExInfoBasic and the large-fetch flag
// as an invalid parameter; once seen, the plain call is used from then on.
std::atomic<bool> basicCallRejected{false};

// The information class of the file index, the same index that
// GetFileInformationByHandle reports (the name is not in every SDK's
// winternl.h).
constexpr int kFileInternalInformation = 6;

// The calls a ListingFailure names.
constexpr std::u16string_view kFindFirstEx = u"FindFirstFileExW";
constexpr std::u16string_view kFindFirst = u"FindFirstFileW";
constexpr std::u16string_view kFindNext = u"FindNextFileW";

HANDLE StartFind(FindCall call, const std::u16string& pattern, WIN32_FIND_DATAW& data) {
    if (call == FindCall::Basic) {
        return ::FindFirstFileExW(AsWide(pattern), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    }
    return ::FindFirstFileW(AsWide(pattern), &data);
}

ListingFailure LastFailure(std::u16string_view call) { return {call, static_cast<std::uint32_t>(::GetLastError())}; }

} // namespace

std::optional<ListingFailure> EnumerateFolderWith(FindCall call, const std::u16string& folder,
                                                  const FolderEntrySink& sink, const FindNext& next) {
    // "*" rather than the search's "*.*": the system treats the two alike,
    // and the file mask is matched by the caller against the whole name,
    // which leaves out matches through legacy 8.3 short names.
    const std::u16string pattern = folder + u'*';
    WIN32_FIND_DATAW data;
    HANDLE found = StartFind(call, pattern, data);
    if (found == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has not even "." and "..": the folder
        // was read, and holds nothing. A folder that is not there gives
        // ERROR_PATH_NOT_FOUND instead.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return std::nullopt;
        return LastFailure(call == FindCall::Basic ? kFindFirstEx : kFindFirst);
    }
    UniqueFindHandle find(found);
    do {
        // wchar_t is a UTF-16 code unit on Windows: the name is read in place.
        const std::u16string_view name(reinterpret_cast<const char16_t*>(data.cFileName));
        sink({name, IsFolderAttribute(data.dwFileAttributes), IsLinkAttribute(data.dwFileAttributes)});
    } while (next(found, &data));
    if (::GetLastError() == ERROR_NO_MORE_FILES) return std::nullopt;
    return LastFailure(kFindNext);
}

std::optional<ListingFailure> EnumerateFolder(const std::u16string& folder, const FolderEntrySink& sink) {
    if (!basicCallRejected.load(std::memory_order_relaxed)) {
        std::optional<ListingFailure> failure = EnumerateFolderWith(FindCall::Basic, folder, sink);
        if (!failure || failure->call != kFindFirstEx || failure->code != ERROR_INVALID_PARAMETER) {
            return failure;
        }
        failure = EnumerateFolderWith(FindCall::Plain, folder, sink);
        if (failure) return failure;
        basicCallRejected.store(true, std::memory_order_relaxed);
        return std::nullopt;
    }
    return EnumerateFolderWith(FindCall::Plain, folder, sink);
}


std::optional<FolderId> IdentifyFolder(const std::u16string& folder, std::optional<std::uint64_t> knownVolume) {
    // No access rights are asked for: reading the file's identity needs
    // none, and a folder the user may not read still has one.
    HANDLE opened = ::CreateFileW(AsWide(folder), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    UniqueHandle handle(opened);
    if (knownVolume) {
        // The file index alone: GetFileInformationByHandle also asks for
        // the volume's serial number, which under Wine is a round trip to
        // its mount manager and cost a month of footage half a second.
        IO_STATUS_BLOCK status;
        LARGE_INTEGER index; // FILE_INTERNAL_INFORMATION holds just this
        if (NT_SUCCESS(::NtQueryInformationFile(opened, &status, &index, sizeof index,
                                                static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation)))) {
            return FolderId{*knownVolume, static_cast<std::uint64_t>(index.QuadPart)};
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(opened, &info)) return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace orvalen
