#pragma once
// UTF-16 <-> UTF-8 for the portable core. Paths are UTF-16 text on every
// host; UTF-8 is what the concat lists, the native file system and the
// exception texts of the host use.
#include <string>
#include <string_view>

namespace orvalen {

// An unpaired surrogate cannot be spelled in UTF-8; it becomes U+FFFD,
// as the Windows conversion does.
std::string ToUtf8(std::u16string_view text);

// The same conversion, appended to `out`.
void AppendUtf8(std::string& out, std::u16string_view text);

// Invalid UTF-8 sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Shorthand for ASCII literals in code and tests.
std::u16string Ascii(std::string_view text);

} // namespace orvalen
