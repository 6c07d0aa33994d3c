#include "FileBytes.h"

#include "HostPath_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvalen {

std::optional<std::string> ReadFileBytes(const std::u16string& path) {
    const int fd = ::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const UniqueFd file(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        // A file that got shorter meanwhile is not the file that was sized.
        if (read <= 0) return std::nullopt;
        got += static_cast<std::size_t>(read);
    }
    return bytes;
}

} // namespace orvalen
