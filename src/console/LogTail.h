#pragma once
// The last line of what ffmpeg wrote into its log, which states why it
// stopped.
#include <string>
#include <string_view>

namespace orvalen {

// The last line of `tail` (the end of a log in UTF-8), without its line end;
// empty when it holds none. ffmpeg ends lines with LF and rewrites its
// progress line in place with CR, so either ends a line.
std::u16string LastLineIn(std::string_view tail);

} // namespace orvalen
