/*
 * Settles unreadable and empty files itself and hands CheckClipBoxes the size and a read callback;
 * a check that makes 3 reads sleeps 4 times, the open included.
 */
#include "SlowDevice.h"

#include "HostPath_posix.h"
#include "Mp4Boxes.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace orvalen {

ClipCheckResult CheckClipOnSlowDevice(const std::u16string& path, std::chrono::microseconds perRequest) {
    std::this_thread::sleep_for(perRequest);
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return {ClipCondition::Unreadable, {}};
    struct stat info;
    // O_RDONLY opens a directory without error, so the type is tested here.
    if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return {ClipCondition::Unreadable, {}};
    if (info.st_size == 0) return {ClipCondition::Empty, {}};
    return CheckClipBoxes(
        static_cast<std::uint64_t>(info.st_size), [&](std::uint64_t offset, std::span<unsigned char> buffer) {
            std::this_thread::sleep_for(perRequest);
            const ssize_t got = ::pread(file.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
            // A short read fails too: 5 bytes got of 8 asked is false, as is -1.
            return got == static_cast<ssize_t>(buffer.size());
        });
}

} // namespace orvalen
