#include "TextFile.h"

#include "AppError.h"
#include "HostPath_posix.h"
#include "SystemError_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>

#include <cerrno>

namespace orvalen {
void SaveFileBytes(const std::u16string& path, std::string_view bytes) {
    std::string host = ToHostPath(path);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw CannotCreateFileError(path, errno);
    UniqueFd file(fd);
    while (!bytes.empty()) {
        ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw AppError(ErrorKind::WriteFailed, path, u"write", written < 0 ? static_cast<std::uint32_t>(errno) : 0);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace orvalen
