#include "DiskSync.h"

#include "AppError.h"
#include "HostPath_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvalen {
namespace {

AppError SyncFailed(const std::u16string& path, const char16_t* call, int error) {
    return AppError(ErrorKind::CallFailed, path, call, static_cast<std::uint32_t>(error));
}

// fsync works on a descriptor opened for reading alone: it writes back the
// file's pages and inode, whoever dirtied them (ffmpeg, for its videos).
void Sync(const std::u16string& path, int flags, bool folder) {
    const UniqueFd fd(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (fd.get() < 0) throw SyncFailed(path, u"open", errno);
    while (::fsync(fd.get()) != 0) {
        if (errno == EINTR) continue;
        // Some file systems have no folder to write back (a few network
        // and special ones answer EINVAL); their names are where they go.
        if (folder && (errno == EINVAL || errno == ENOTSUP)) return;
        throw SyncFailed(path, u"fsync", errno);
    }
}

} // namespace

void SyncFileToDisk(const std::u16string& path) { Sync(path, 0, false); }

void SyncFolderToDisk(const std::u16string& folder) { Sync(folder, O_DIRECTORY, true); }

} // namespace orvalen
