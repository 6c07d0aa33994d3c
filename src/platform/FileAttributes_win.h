#pragma once
// Windows only: what a file's attributes say about its kind.
#include <windows.h>

namespace orvalen {

// A folder, or a link to one; false for INVALID_FILE_ATTRIBUTES, the
// answer for a path that is not there.
inline bool IsFolderAttribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link, junction or mount point.
inline bool IsLinkAttribute(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

} // namespace orvalen
