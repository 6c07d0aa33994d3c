#include "FileSystemName.h"

#include "HostPath_posix.h"

#include <sys/vfs.h>

namespace orvalen {

// The host's kernel tells a file system by a number, not by the name that
// Windows gives it. Only FAT, whose largest file matters to a Run, is named
// here ("FAT": FAT16 and FAT32 share the number and the largest file).
std::u16string FileSystemName(const std::u16string& folder) {
    constexpr long kMsdosMagic = 0x4d44; // MSDOS_SUPER_MAGIC
    struct statfs info;
    if (::statfs(ToHostPath(folder).c_str(), &info) != 0) return {};
    return info.f_type == kMsdosMagic ? u"FAT" : u"";
}

} // namespace orvalen
