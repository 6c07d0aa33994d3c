#pragma once
// The recursive search for the clips below a chosen folder.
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

} // namespace orvalen
