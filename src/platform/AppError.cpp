/*
 * Turns the parts of an error into the one-line account that what() returns, while the exception
 * keeps the parts themselves for its accessors. The constructor calls Account, which opens the
 * line with the words of KindName.
 */
#include "AppError.h"

#include "Utf.h"

#include <string>

namespace orvalen {
namespace {

const char* KindName(ErrorKind kind) {
    // Without a default label, a compiler can warn when a new kind has no case here; the return
    // after the switch covers a value outside the enum.
    switch (kind) {
    case ErrorKind::NoTemp:
        return "TEMP is not set";
    case ErrorKind::FfmpegMissing:
        return "no ffmpeg.exe in";
    case ErrorKind::TargetMissing:
        return "no target folder";
    case ErrorKind::InvalidDate:
        return "invalid date";
    case ErrorKind::InvalidInteger:
        return "invalid integer";
    case ErrorKind::CannotCreateFile:
        return "cannot create";
    case ErrorKind::WriteFailed:
        return "cannot write";
    case ErrorKind::CannotStart:
        return "cannot start";
    case ErrorKind::ClipChanged:
        return "changed since its check";
    case ErrorKind::CallFailed:
        return "a call failed";
    case ErrorKind::SystemRefused:
        return "the system refused";
    case ErrorKind::OutOfResources:
        return "out of system resources";
    case ErrorKind::NoListItem:
        return "no list item";
    }
    return "";
}

// "cannot create /tmp/x (open failed, code 13)", for logs of the host.
std::string Account(ErrorKind kind, const std::u16string& subject, const std::u16string& call, std::uint32_t code) {
    std::string text = KindName(kind);
    if (!subject.empty()) text += " " + ToUtf8(subject);
    // Code 0 means that there is none: call "open" with 13 gives "(open failed, code 13)", no call
    // with 5 gives "(code 5)", and neither gives no brackets.
    if (!call.empty() || code != 0) {
        text += " (";
        if (!call.empty()) text += ToUtf8(call) + " failed";
        if (!call.empty() && code != 0) text += ", ";
        if (code != 0) text += "code " + std::to_string(code);
        text += ")";
    }
    return text;
}

} // namespace

// The base class is initialised before the members, so Account reads subject and call before they
// are moved from.
AppError::AppError(ErrorKind kind, std::u16string subject, std::u16string call, std::uint32_t code)
    : std::runtime_error(Account(kind, subject, call, code)), kind_(kind), subject_(std::move(subject)),
      call_(std::move(call)), code_(code) {}

} // namespace orvalen
