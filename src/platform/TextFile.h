#pragma once
// Writing a generated text file whole: created or replaced, never appended to.
#include <functional>
#include <string>
#include <string_view>

namespace orvalen {

// Creates or replaces the file at `path` (backslash separators) and writes
// `bytes` into it. Raises AppError with
//   Cannot create file "{full path}". {system text}
// when the file cannot be created, and "Stream write error" when the
// bytes cannot all be written; a partly written file stays.
void SaveFileBytes(const std::u16string& path, std::string_view bytes);

// The same for a file whose bytes are made as they are written: `write`
// hands its sink the bytes in order, each piece written before the sink
// returns, so that a large file is never held whole in memory.
using FilePieces = std::function<void(std::string_view bytes)>;
void SaveFileInPieces(const std::u16string& path, const std::function<void(const FilePieces& sink)>& write);

} // namespace orvalen
