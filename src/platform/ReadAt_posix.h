#pragma once
// POSIX only: a whole read of an open file at an offset, for the MP4
// readers' ReadAt.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

namespace orvalen {

// False when the file ends before `buffer` is filled, or a read fails.
inline bool ReadFully(int fd, std::uint64_t offset, std::span<unsigned char> buffer) {
    while (!buffer.empty()) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer = buffer.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace orvalen
