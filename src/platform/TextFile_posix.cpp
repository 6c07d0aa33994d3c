#include "TextFile.h"

#include "AppError.h"
#include "HostPath_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvalen {
void SaveFileBytes(const std::u16string& path, std::string_view bytes) {
    std::string host = ToHostPath(path);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        int error = errno;
        std::error_code ignored;
        std::string full = std::filesystem::absolute(host, ignored).string();
        throw AppError(u"Cannot create file \"" + FromUtf8(full) + u"\". " + FromUtf8(std::strerror(error)));
    }
    UniqueFd file(fd);
    while (!bytes.empty()) {
        ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw AppError(u"Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace orvalen
