#pragma once
// What moving merged clips needs from the host: folders made and removed,
// a probe of the one rename the moves use, full paths, and an MP4 file's
// index read from disk.
#include "MediaCounts.h"
#include "MoveTexts.h"

#include <string>

namespace orvalen {

// The folder's full path as the system resolves it (links followed where
// the host has them); the path itself when it cannot be resolved.
std::u16string ResolvedFolder(const std::u16string& folder);

// Whether the host's names ignore letter case (Windows).
bool HostNamesFoldCase();

// Makes the folder and the folders above it that are missing; false when
// it cannot.
bool MakeFolders(const std::u16string& folder);

// Removes the folder if it is empty; false when it is not, or is gone.
bool RemoveEmptyFolder(const std::u16string& folder);

// Makes a file in `dir`, renames it into `source` (as the moves rename,
// never copying) and removes it: what stands in the way of the moves.
MoveRefusal ProbeMove(const std::u16string& dir, const std::u16string& source);

// The index of the file at `path` (ReadMediaCounts); Missing or Unreadable
// when it cannot be opened.
MediaCounts ReadFileMediaCounts(const std::u16string& path);

} // namespace orvalen
