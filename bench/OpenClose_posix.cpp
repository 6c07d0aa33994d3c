/*
 * Opens a clip, and in the second function also walks its box headers by offset, with positioned
 * reads that leave the file position alone. The descriptor's owner closes it on every return.
 */
#include "OpenClose.h"

#include "HostPath_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace orvalen {

bool OpenAndClose(const std::u16string& path) {
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    return file.get() >= 0;
}

std::size_t ReadIndexBoxes(const std::u16string& path) {
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return 0;
    struct stat info;
    if (::fstat(file.get(), &info) != 0) return 0;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::vector<unsigned char> box;
    std::size_t read = 0;
    for (std::uint64_t offset = 0; offset + 8 <= size;) {
        unsigned char header[16];
        if (::pread(file.get(), header, sizeof header, static_cast<off_t>(offset)) < 8) return 0;
        std::uint64_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | header[i];
        if (length == 1)
            for (int i = 8; i < 16; ++i)
                length = length << 8 | header[i];
        // Comparing with what is left of the file avoids a sum that could overflow. In a file of
        // 100 bytes, a box at 60 may be at most 40 long; a longer one, or one below 8, ends the
        // walk with the count so far, while a failed read gives 0.
        if (length < 8 || length > size - offset) return read;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && (header[7] == 'v' || header[7] == 'f')) {
            box.resize(length);
            if (::pread(file.get(), box.data(), length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length))
                return 0;
            ++read;
        }
        offset += length;
    }
    return read;
}

} // namespace orvalen
