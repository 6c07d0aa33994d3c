#pragma once
// One merge at a time into a target folder. Nightly runs overlap when a
// night runs long, and a second run would take the first one's partial
// video for one left by a killed run and remove it. The lock is an open
// lock file that the system locks for this process (flock, LockFileEx)
// and releases when the process ends in any way, so a killed run never
// blocks the next night.
#include <memory>
#include <string>

namespace orvalen {

// The lock file's name in the target folder. It stays there between runs:
// removing it could let two runs lock two different files of one name.
inline constexpr std::u16string_view kTargetLockName = u".orvalen-merge.lock";

class TargetLock {
public:
    // Tries once, without waiting: held, or nothing when another process
    // holds it. Raises AppError when the lock file cannot be opened or made.
    static std::unique_ptr<TargetLock> TryTake(const std::u16string& target);

    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    ~TargetLock();

private:
    struct Open;
    explicit TargetLock(std::unique_ptr<Open> open);
    std::unique_ptr<Open> open_;
};

} // namespace orvalen
