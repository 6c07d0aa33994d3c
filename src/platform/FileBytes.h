#pragma once
// Reading a file whole into memory, for the few files that are worked on
// as a whole (a clip to be rebuilt and the clip it is rebuilt from).
#include <cstdint>
#include <optional>
#include <string>

namespace orvalen {

// The bytes of the file at `path` (backslash separators); none when it
// cannot be opened or read to its end.
std::optional<std::string> ReadFileBytes(const std::u16string& path);

// The last `tail` bytes of the file (all of it when it is shorter), read
// also while another process still holds it open for writing; none when it
// cannot be opened or read.
std::optional<std::string> ReadFileTail(const std::u16string& path, std::uint64_t tail);

} // namespace orvalen
