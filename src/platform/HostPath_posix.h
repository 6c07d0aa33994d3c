#pragma once
// POSIX stand-in only: the core's paths use the backslash as separator on
// every host; the native build maps them to the host's form at the edge.
#include <string>
#include <string_view>

namespace orvalen {

// Backslashes become "/", and the text is spelled in UTF-8.
std::string ToHostPath(std::u16string_view path);

} // namespace orvalen
