/*
 * Finds the program's path through the link that Linux keeps at /proc/self/exe.
 */
#include "ExecutablePath.h"

#include "AppError.h"
#include "PathSeparators.h"
#include "Utf.h"

#include <filesystem>
#include <system_error>

namespace orvalen {

std::u16string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw AppError(ErrorKind::SystemRefused, {}, u"readlink", static_cast<std::uint32_t>(error.value()));
    // Slashes become backslashes, so /opt/app/run is returned as \opt\app\run.
    return WithSeparators(FromUtf8(path.native()), u'\\');
}

} // namespace orvalen
