/*
 * Carries an errno value into an AppError as an unsigned code, and turns such a code back into an
 * int for strerror.
 */
#include "SystemError_posix.h"

#include "HostPath_posix.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <cstring>
#include <filesystem>

namespace orvalen {

AppError CannotCreateFileError(const std::u16string& path, int error) {
    // With an error_code, a failure to make the path absolute gives an empty path instead of an
    // exception.
    std::error_code ignored;
    const std::string full = std::filesystem::absolute(ToHostPath(path), ignored).string();
    return AppError(ErrorKind::CannotCreateFile, FromUtf8(full), u"open", static_cast<std::uint32_t>(error));
}

std::u16string SystemCodeText(std::uint32_t code) { return FromUtf8(std::strerror(static_cast<int>(code))); }

} // namespace orvalen
