#pragma once
// Reading a file whole into memory, for the few files that are worked on
// as a whole (a clip to be rebuilt and the clip it is rebuilt from).
#include <optional>
#include <string>

namespace orvalen {

// The bytes of the file at `path` (backslash separators); none when it
// cannot be opened or read to its end.
std::optional<std::string> ReadFileBytes(const std::u16string& path);

} // namespace orvalen
