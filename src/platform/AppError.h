#pragma once
// The one exception type of the program. It carries what went wrong as the
// code that found it knows it (what kind of failure, the path or text it is
// about, the failing call and the system's code); the front end words it
// once (ErrorText, src/texts/ErrorTexts). what() gives a plain account in
// UTF-8 for test output and logs of the host.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvalen {

enum class ErrorKind {
    NoTemp,           // TEMP is unset or empty
    FfmpegMissing,    // the subject, the folder that should hold ffmpeg.exe, does not
    TargetMissing,    // the subject, the target folder, does not exist
    InvalidDate,      // the subject, a clip's date and time, is no date
    InvalidInteger,   // the subject, the offset, is no whole number
    CannotCreateFile, // the subject, a file's or folder's full path, cannot be made
    WriteFailed,      // the subject, a file's path, could not be written whole
    CannotStart,      // the shell refused to start the subject, a script
    ClipChanged,      // the subject, a clip to be rebuilt, can no longer be read as it was checked
    CallFailed,       // the call failed with the code; the subject, when there is one, says what it was for
    SystemRefused,    // the system gave the code, in a call that says nothing to the user
    OutOfResources,   // the system had no room for one more font or list item
    NoListItem,       // the subject, an index, is past a list's end
};

class AppError : public std::runtime_error {
public:
    // `code` is the system's error code (GetLastError, errno), 0 when the
    // system gave none; `call` names the call that failed, when one did.
    AppError(ErrorKind kind, std::u16string subject, std::u16string call = {}, std::uint32_t code = 0);

    ErrorKind Kind() const noexcept { return kind_; }
    const std::u16string& Subject() const noexcept { return subject_; }
    const std::u16string& Call() const noexcept { return call_; }
    std::uint32_t Code() const noexcept { return code_; }

private:
    ErrorKind kind_;
    std::u16string subject_;
    std::u16string call_;
    std::uint32_t code_ = 0;
};

} // namespace orvalen
