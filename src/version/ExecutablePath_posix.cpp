#include "ExecutablePath.h"

#include "AppError.h"
#include "Utf.h"

#include <filesystem>
#include <system_error>

namespace orvalen {

std::u16string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw AppError(FromUtf8(error.message()));
    std::u16string text = FromUtf8(path.native());
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

} // namespace orvalen
