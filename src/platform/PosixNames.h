#pragma once
// A POSIX file name is any bytes but "/" and NUL; the core holds paths as
// UTF-16 with "\" as separator. The mapping between the two is lossless, so
// that a clip whose folder name is not UTF-8 (written by another system, a
// camera's own firmware, a Latin-1 share) is opened by the very bytes it
// was listed with:
// - valid UTF-8 is decoded, "/" becomes the core's "\";
// - every byte the core cannot hold as a character of its own (a byte of no
//   valid UTF-8 sequence, and "\", which the core reads as a separator)
//   becomes the lone surrogate U+DC00 + the byte, which no valid UTF-8 ever
//   decodes to (the same choice as Python's "surrogateescape").
// Portable: the concat lists for a POSIX ffmpeg are made with it on every
// host.
#include <string>
#include <string_view>

namespace orvalen {

// Host bytes to the core's path.
std::u16string FromPosixName(std::string_view bytes);

// The core's path back to the host's bytes: "\" becomes "/", U+DC00 + a
// byte becomes that byte. Any other lone surrogate becomes U+FFFD in UTF-8.
std::string ToPosixName(std::u16string_view path);

// The core's text as the POSIX host shows it: "\" as "/", an escaped "\"
// as itself, an escaped byte as "\xNN" (two upper-case hex digits), so
// that the output stays UTF-8 (a terminal, a log, the journal) and still
// tells the name's bytes.
std::u16string DisplayPosixText(std::u16string_view text);

// One line of text as the POSIX host shows it: as DisplayPosixText, and a
// line break inside it (LF, CR, which a name may hold) as "\x0A", "\x0D",
// so that a name never breaks the line that shows it.
std::u16string DisplayPosixLine(std::u16string_view line);

} // namespace orvalen
