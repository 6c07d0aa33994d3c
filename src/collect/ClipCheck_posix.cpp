/*
 * Checks one clip through POSIX calls. The file is opened and its kind and size are settled first,
 * so CheckClipBoxes gets a size above zero and a reader bound to the open descriptor. Each failure
 * on the way returns its own condition at once.
 */
#include "ClipCheck.h"

#include "HostPath_posix.h"
#include "Mp4Boxes.h"
#include "ReadAt_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvalen {

ClipCheckResult CheckClip(const std::u16string& path) {
    const int fd = ::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a part of the path is no folder, so the clip cannot be there.
    if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? ClipCondition::Missing : ClipCondition::Unreadable, {}};
    const UniqueFd file(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0) return {ClipCondition::Unreadable, {}};
    // A folder opens for reading here, but holds no clip.
    if (S_ISDIR(info.st_mode)) return {ClipCondition::Missing, {}};
    if (info.st_size == 0) return {ClipCondition::Empty, {}};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    ClipCheckResult result = CheckClipBoxes(
        size, [fd](std::uint64_t offset, std::span<unsigned char> buffer) { return ReadFully(fd, offset, buffer); });
    result.size = size;
    return result;
}

} // namespace orvalen
