#pragma once
// Folders of the process and of the user that the window starts with.
#include <optional>
#include <string>

namespace orvalen {

// The process's current directory (GetCurrentDirectoryW); raises AppError
// when the system cannot give it.
std::u16string CurrentDirectory();

// The current user's Videos folder at its present location (SHGetFolderPathW,
// CSIDL_MYVIDEO, SHGFP_TYPE_CURRENT); nullopt when the system cannot give it.
std::optional<std::u16string> VideosFolder();

} // namespace orvalen
