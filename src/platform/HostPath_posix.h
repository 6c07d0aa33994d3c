#pragma once
// POSIX only: the core's paths use the backslash as separator on
// every host; the native build maps them to the host's bytes at the edge,
// losslessly (PosixNames.h).
#include <string>
#include <string_view>

namespace orvalen {

// Backslashes become "/", the text is spelled in UTF-8, and the bytes the
// host path held that the core could not hold as characters come back.
std::string ToHostPath(std::u16string_view path);

// The host's path as the core holds it.
std::u16string FromHostPath(std::string_view path);

} // namespace orvalen
