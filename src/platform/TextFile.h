#pragma once
// Writing a generated text file whole: created or replaced, never appended to.
#include <string>
#include <string_view>

namespace orvalen {

// Creates or replaces the file at `path` (backslash separators) and writes
// `bytes` into it. Raises AppError with
//   Cannot create file "{full path}". {system text}
// when the file cannot be created, and "Stream write error" when the
// bytes cannot all be written; a partly written file stays.
void SaveFileBytes(const std::u16string& path, std::string_view bytes);

} // namespace orvalen
