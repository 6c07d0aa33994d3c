#pragma once
// What the console program needs from the host besides the Run's own
// calls: its output, Ctrl+C, the age of a file, and the renaming and
// removal of the files it makes in the target folder.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orvalen {

// Writes the text to standard output at once: the console's own characters
// on a console, UTF-8 when the output goes to a file or a pipe.
void PrintText(std::u16string_view text);

// Writes one line and its end. A line break inside it, which a name may
// hold, shows as "\x0A" or "\x0D" (on POSIX by DisplayPosixLine).
void PrintLine(std::u16string_view line);

// While it lives, Ctrl+C (and Ctrl+Break, and the console closing) no
// longer end the program: they ask its stop, and the program ends itself
// after removing what it made.
class InterruptStop {
public:
    InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;
    ~InterruptStop();

    std::stop_token Token() const;
};

// How long ago the file was last written; nothing when that cannot be read.
// A time in the future counts as now.
std::optional<std::chrono::seconds> FileAge(const std::u16string& path);

// Gives the file `from` the name `to`, which must not exist; false when it
// cannot.
bool RenameFile(const std::u16string& from, const std::u16string& to);

// Removes the file; false when it cannot (nothing of that name, a folder).
bool RemoveFile(const std::u16string& path);

} // namespace orvalen
