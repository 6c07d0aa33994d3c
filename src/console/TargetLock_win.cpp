#include "TargetLock.h"

#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {

struct TargetLock::Open {
    explicit Open(HANDLE handle) : file(handle) {}
    UniqueHandle file;
};

TargetLock::TargetLock(std::unique_ptr<Open> open) : open_(std::move(open)) {}

TargetLock::~TargetLock() = default;

std::unique_ptr<TargetLock> TargetLock::TryTake(const std::u16string& target) {
    const std::u16string path = target + u"\\" + std::u16string(kTargetLockName);
    // Shared every way: the lock is the byte range's, not the file's, so a
    // second run opens the file and is told by LockFileEx. Not inherited by
    // ffmpeg.
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) throw CannotCreateFileError(path, ::GetLastError());
    auto open = std::make_unique<Open>(opened);
    OVERLAPPED at{};
    if (!::LockFileEx(open->file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
        throw CannotCreateFileError(path, error);
    }
    return std::unique_ptr<TargetLock>(new TargetLock(std::move(open)));
}

} // namespace orvalen
