/*
 * Loads a whole regular file, or only its end, into a string sized from fstat and filled by
 * looping over short reads; a file that shrinks meanwhile fails the whole read, while the tail
 * read returns what it got.
 */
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
    // Folders, pipes and devices have no size that the read could be held to, so only regular
    // files pass.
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

std::optional<std::string> ReadFileTail(const std::u16string& path, std::uint64_t tail) {
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A size of 100 and a tail of 30 start at 70; a tail of 100 or more starts at 0, so the
    // unsigned subtraction cannot wrap.
    const std::uint64_t start = size > tail ? size - tail : 0;
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read =
            ::pread(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        // The file ended before its sized length; the resize below drops the zero bytes that were
        // never filled.
        if (read == 0) break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace orvalen
