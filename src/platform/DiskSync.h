#pragma once
// Making what the program wrote survive a power cut: a file's data and
// index, or a folder's names (a file made, renamed or removed in it), on
// the disk before the call returns. The system otherwise keeps them in its
// cache for a while, and writes names and data back in its own order.
#include <string>

namespace orvalen {

// The file's data, and what the system needs to read it back, on the
// disk. Raises AppError (CallFailed: the call, the path and the system's
// code) when the file cannot be opened or the system cannot write it.
void SyncFileToDisk(const std::u16string& path);

// The names in the folder on the disk, as they are now. Raises AppError
// as SyncFileToDisk does; a file system that keeps no cache of a
// folder's names to write (it refuses the call as one it does not do)
// counts as written.
void SyncFolderToDisk(const std::u16string& folder);

} // namespace orvalen
