#include "FreeSpace.h"

#include "HostPath_posix.h"

#include <sys/statvfs.h>

namespace orvalen {

std::optional<std::uint64_t> FreeSpace(const std::u16string& folder) {
    // The blocks free to a user who is not root, as Windows counts what
    // the user may write.
    struct statvfs info;
    if (::statvfs(ToHostPath(folder).c_str(), &info) != 0) return std::nullopt;
    return std::uint64_t{info.f_bavail} * info.f_frsize;
}

} // namespace orvalen
