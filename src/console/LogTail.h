#pragma once
// ffmpeg's log: its last line, which states why it stopped, and its copy
// beside a video that failed.
#include <string>
#include <string_view>

namespace orvalen {

// The last line of `tail` (the end of a log in UTF-8), without its line end;
// empty when it holds none. ffmpeg ends lines with LF and rewrites its
// progress line in place with CR, so either ends a line.
std::u16string LastLineIn(std::string_view tail);

// The last line of text in the file, without its line end; empty when it
// has none or cannot be read.
std::u16string LastLineOf(const std::u16string& path);

// Why ffmpeg failed, from the end of its log: the system's words for a full
// drive ("No space left on device", as the C library words ENOSPC for
// ffmpeg and this program alike) when a line there holds them, since ffmpeg
// follows a write that failed with lines that say less ("Conversion
// failed!", "Last message repeated 1 times"); otherwise the last line.
std::u16string FailureIn(std::string_view tail);
std::u16string FailureOf(const std::u16string& path);

// Copies the file `from` to `to`, replacing a file of that name; false when
// it cannot. The copy reads `from` also while another process (a program
// that has just ended, whose handles the system may not have closed yet)
// still holds it open for writing.
bool CopyFileReplacing(const std::u16string& from, const std::u16string& to);

} // namespace orvalen
