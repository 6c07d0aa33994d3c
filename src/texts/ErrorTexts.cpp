/*
 * Words an AppError as a sentence for the user, chosen by its kind, with the error's subject put
 * into it and, for some kinds, the system's text for its code. The three public text functions are
 * shared with callers that have no AppError at hand, so a sentence is changed in one place.
 * CurrentExceptionText finds the type of the exception in flight and sends an AppError through
 * ErrorText.
 */
#include "ErrorTexts.h"

#include "SystemCodeText.h"
#include "Utf.h"

#include <exception>

namespace orvalen {
namespace {

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// " {system text}" after a sentence, when the system gave a code.
std::u16string SystemPart(const AppError& error) {
    // The leading space belongs to this part, so that without a code the sentence ends at its full
    // stop.
    return error.Code() != 0 ? u" " + SystemCodeText(error.Code()) : std::u16string();
}

} // namespace

std::u16string ErrorText(const AppError& error) {
    const std::u16string& subject = error.Subject();
    switch (error.Kind()) {
    case ErrorKind::NoTemp:
        return u"The TEMP environment variable is not set.";
    case ErrorKind::FfmpegMissing:
        return FfmpegMissingText(subject);
    case ErrorKind::TargetMissing:
        return TargetMissingText(subject);
    case ErrorKind::InvalidDate:
        return InvalidDateText(subject);
    case ErrorKind::InvalidInteger:
        return u"'" + subject + u"' is not a valid integer value";
    case ErrorKind::CannotCreateFile:
        return u"Cannot create file " + Quoted(subject) + u"." + SystemPart(error);
    case ErrorKind::WriteFailed:
        return u"Stream write error";
    case ErrorKind::CannotStart:
        return u"Cannot start " + Quoted(subject) + u"." + SystemPart(error);
    case ErrorKind::ClipChanged:
        return u"The clip " + Quoted(subject) +
               u" changed or could not be read again after Run checked it, so it cannot be rebuilt. Press Run again.";
    // With a call X and a subject Y this reads "X for Y failed: " and the system's text; an empty
    // subject drops the "for" part.
    case ErrorKind::CallFailed:
        // The system's text alone, such as "The parameter is incorrect",
        // would not say which call it came from.
        return error.Call() + (subject.empty() ? u"" : u" for " + subject) + u" failed: " +
               SystemCodeText(error.Code());
    case ErrorKind::SystemRefused:
        return SystemCodeText(error.Code());
    case ErrorKind::OutOfResources:
        return u"Out of system resources";
    case ErrorKind::NoListItem:
        return u"List index out of bounds (" + subject + u")";
    }
    // Reached only by a kind that has no case above, since each case returns. The bare subject is
    // then the whole message.
    return subject;
}

std::u16string FfmpegMissingText(const std::u16string& folder) {
    return u"ffmpeg.exe was not found in " + Quoted(folder) +
           u". Copy ffmpeg.exe into that folder, or start Orvalen from the folder that holds it.";
}

std::u16string TargetMissingText(const std::u16string& target) {
    return u"The target folder " + Quoted(target) + u" does not exist.";
}

std::u16string InvalidDateText(const std::u16string& date) { return u"'" + date + u"' is not a valid date and time"; }

std::u16string CurrentExceptionText() {
    try {
        // Throws the handled exception again so that the handlers below can sort it by type. With
        // no exception being handled, this would end the program through std::terminate.
        throw;
    } catch (const AppError& error) {
        return ErrorText(error);
    } catch (const std::exception& error) {
        return FromUtf8(error.what());
    } catch (...) {
        return u"Unknown exception";
    }
}

} // namespace orvalen
