/*
 * Writes files through POSIX descriptors, from one block of bytes or piece by piece. Both public
 * functions first create or empty the file, then send their bytes through WriteAll. The UniqueFd
 * closes the descriptor on return and also when WriteAll or the caller's callback throws.
 */
#include "TextFile.h"

#include "AppError.h"
#include "HostPath_posix.h"
#include "SystemError_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>

#include <cerrno>

namespace orvalen {
namespace {

void WriteAll(int fd, const std::u16string& path, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal came before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw AppError(ErrorKind::WriteFailed, path, u"write", written < 0 ? static_cast<std::uint32_t>(errno) : 0);
        // write may take fewer bytes than asked: after 4096 of 10000, the loop goes on with the
        // remaining 5904.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

UniqueFd CreateOrReplace(const std::u16string& path) {
    std::string host = ToHostPath(path);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw CannotCreateFileError(path, errno);
    return UniqueFd(fd);
}

} // namespace

void SaveFileBytes(const std::u16string& path, std::string_view bytes) {
    const UniqueFd file = CreateOrReplace(path);
    WriteAll(file.get(), path, bytes);
}

void SaveFileInPieces(const std::u16string& path, const std::function<void(const FilePieces& sink)>& write) {
    const UniqueFd file = CreateOrReplace(path);
    write([&](std::string_view bytes) { WriteAll(file.get(), path, bytes); });
}

} // namespace orvalen
