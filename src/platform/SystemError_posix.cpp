#include "SystemError_posix.h"

#include "HostPath_posix.h"
#include "Utf.h"

#include <cstring>
#include <filesystem>

namespace orvalen {

AppError CannotCreateFileError(const std::u16string& path, int error) {
    std::error_code ignored;
    const std::string full = std::filesystem::absolute(ToHostPath(path), ignored).string();
    return AppError(u"Cannot create file \"" + FromUtf8(full) + u"\". " + FromUtf8(std::strerror(error)));
}

} // namespace orvalen
