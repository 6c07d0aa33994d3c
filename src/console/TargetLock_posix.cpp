/*
 * Takes the target folder's lock with flock on a file it creates when needed. The lock lasts as
 * long as the returned object, whose descriptor holds it.
 */
#include "TargetLock.h"

#include "HostPath_posix.h"
#include "SystemError_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace orvalen {

struct TargetLock::Open {
    explicit Open(int fd) : file(fd) {}
    UniqueFd file;
};

TargetLock::TargetLock(std::unique_ptr<Open> open) : open_(std::move(open)) {}

// Defined here, where Open is complete, as unique_ptr needs to delete it.
TargetLock::~TargetLock() = default;

std::unique_ptr<TargetLock> TargetLock::TryTake(const std::u16string& target) {
    const std::u16string path = target + u"\\" + std::u16string(kTargetLockName);
    // Close-on-exec, so that ffmpeg, which may outlive a killed program by
    // a moment, never holds the lock.
    auto open = std::make_unique<Open>(::open(ToHostPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (open->file.get() < 0) throw CannotCreateFileError(path, errno);
    while (::flock(open->file.get(), LOCK_EX | LOCK_NB) != 0) {
        // A signal interrupted the call; it says nothing about the lock, so try again.
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return nullptr;
        throw CannotCreateFileError(path, errno);
    }
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<TargetLock>(new TargetLock(std::move(open)));
}

} // namespace orvalen
