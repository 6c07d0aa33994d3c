#pragma once
// POSIX only: the listing with the call that reads each entry
// passed in, so that a test can make a listing fail part-way, as a pulled
// card or a share that goes away does.
#include "DirectoryEnumeration.h"

#include <dirent.h>

#include <functional>

namespace orvalen {

// Reads a folder's next entry as readdir does: null at the end, null with
// errno set when the read fails.
using ReadEntry = std::function<dirent*(DIR*)>;

std::optional<ListingFailure> EnumerateFolderWith(const ReadEntry& read, const std::u16string& folder,
                                                  const FolderEntrySink& sink);

} // namespace orvalen
