#pragma once
// Windows only: the two ways of listing a folder, for the tests that check
// they deliver the same entries.
#include "DirectoryEnumeration.h"

namespace orvalen {

enum class FindCall {
    // FindFirstFileExW without the short names, fetching in large batches
    // (Windows 7 and later).
    Basic,
    // FindFirstFileW, which every system has.
    Plain,
};

bool EnumerateFolderWith(FindCall call, const std::u16string& folder, const FolderEntrySink& sink);

} // namespace orvalen
