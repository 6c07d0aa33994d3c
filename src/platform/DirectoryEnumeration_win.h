#pragma once
// Windows only: the two ways of listing a folder, for the tests that check
// they deliver the same entries, and the call that reads each next entry,
// which a test replaces to make a listing fail part-way.
#include "DirectoryEnumeration.h"

#include <windows.h>

#include <functional>

namespace orvalen {

enum class FindCall {
    // FindFirstFileExW without the short names, fetching in large batches
    // (Windows 7 and later).
    Basic,
    // FindFirstFileW, which every system has.
    Plain,
};

// Reads the next entry as FindNextFileW does, and fails as it does: FALSE,
// with the reason for GetLastError (ERROR_NO_MORE_FILES at the end).
using FindNext = std::function<BOOL(HANDLE, WIN32_FIND_DATAW*)>;

std::optional<ListingFailure> EnumerateFolderWith(FindCall call, const std::u16string& folder,
                                                  const FolderEntrySink& sink, const FindNext& next = ::FindNextFileW);

} // namespace orvalen
