#pragma once
// The recursive search for the clips below a chosen folder.
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// Appends to FilesList the path of every file that matches FileMask (whole
// name, any letter case) in StartDir and in every folder below it: a
// folder's own files first, in the order the file system delivers them, then
// the whole subtree of each sub-folder in turn. Folders whose names begin
// with "." are not searched. A path is the folder's path, one backslash and
// the entry's name. Nothing is sorted, duplicates are kept, and nothing is
// raised: a folder that cannot be opened counts as empty. Each folder is
// searched once at most, so links that form a cycle end the descent.
void FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask);

// Told, before each folder is searched, its path (ending in a backslash) and
// how many files have been appended so far. Called on the searching thread
// once per folder; the caller decides how often to pass it on to a window.
using SearchProgress = std::function<void(const std::u16string& folder, std::size_t found)>;

// The same search, watched and stoppable: gives true when it ended, false
// when `stop` was requested. A stop is seen before each folder is read, right
// after the progress for it; FilesList then holds what was found up to there,
// which the caller throws away to keep the list it had.
bool FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask,
               const SearchProgress& progress, std::stop_token stop);

} // namespace orvalen
