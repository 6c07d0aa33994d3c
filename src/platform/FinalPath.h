#pragma once
// Where a path leads once every link on the way is followed: the place the
// system opens for it, which a link planted below a folder can put anywhere.
// Windows: FinalPath_win.cpp; POSIX: FinalPath_posix.cpp.
#include <optional>
#include <string>

namespace orvalen {

// The absolute path of the file or folder that `path` (backslash
// separators) leads to, through every symbolic link, junction and ".." on
// the way, with backslash separators: realpath natively,
// GetFinalPathNameByHandleW on Windows (drive letter form; "\\server\share"
// for a share). Two paths that lead to one place give the same text. None
// when the path leads nowhere (a dangling link) or cannot be followed.
std::optional<std::u16string> FinalPath(const std::u16string& path);

} // namespace orvalen
