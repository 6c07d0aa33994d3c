#include "ConsoleHost.h"

#include "HostPath_posix.h"
#include "PosixNames.h"
#include "StopSignal_posix.h"
#include "Utf.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

namespace orvalen {
namespace {

// The one stop of the program, which the thread that waits for the signals
// asks.
std::stop_source& InterruptSource() {
    static std::stop_source source;
    return source;
}

std::atomic<int>& ReceivedSignal() {
    static std::atomic<int> received{0};
    return received;
}

// The stop signals are blocked in every thread (the threads the Run starts
// later inherit the mask) and taken by one thread of their own with
// sigwait, which may do what a signal handler may not: ask the stop.
struct InterruptWaiter {
    sigset_t previous;
    std::atomic<bool> ending{false};
    std::thread thread;
};

InterruptWaiter& Waiter() {
    static InterruptWaiter waiter;
    return waiter;
}

sigset_t StopSignals() {
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGINT);
    ::sigaddset(&signals, SIGTERM);
    ::sigaddset(&signals, SIGHUP);
    return signals;
}

// Writes all of the bytes, going on after an interrupted or partial write.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

int StopSignal() { return ReceivedSignal().load(); }

void PrintText(std::u16string_view text) { WriteAll(STDOUT_FILENO, ToUtf8(DisplayPosixText(text))); }

void PrintLine(std::u16string_view line) { WriteAll(STDOUT_FILENO, ToUtf8(DisplayPosixLine(line)) + "\n"); }

InterruptStop::InterruptStop() {
    InterruptWaiter& waiter = Waiter();
    const sigset_t signals = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &waiter.previous);
    waiter.thread = std::thread([&waiter, signals] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&signals, &signal) != 0) continue;
            if (waiter.ending.load()) return;
            int none = 0;
            ReceivedSignal().compare_exchange_strong(none, signal);
            InterruptSource().request_stop();
        }
    });
}

InterruptStop::~InterruptStop() {
    InterruptWaiter& waiter = Waiter();
    waiter.ending.store(true);
    ::pthread_kill(waiter.thread.native_handle(), SIGHUP);
    waiter.thread.join();
    ::pthread_sigmask(SIG_SETMASK, &waiter.previous, nullptr);
}

std::stop_token InterruptStop::Token() const { return InterruptSource().get_token(); }

std::optional<std::chrono::seconds> FileAge(const std::u16string& path) {
    struct stat info {};
    if (::stat(ToHostPath(path).c_str(), &info) != 0) return std::nullopt;
    const std::time_t now = std::time(nullptr);
    return std::chrono::seconds(now > info.st_mtim.tv_sec ? now - info.st_mtim.tv_sec : 0);
}

bool RenameFile(const std::u16string& from, const std::u16string& to) {
    const std::string source = ToHostPath(from);
    const std::string target = ToHostPath(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    // File systems without the flag (some network shares, older kernels):
    // a look first, then a plain rename, which replaces.
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 || errno != ENOENT) return false;
    return ::rename(source.c_str(), target.c_str()) == 0;
}

bool RemoveFile(const std::u16string& path) { return ::unlink(ToHostPath(path).c_str()) == 0; }

} // namespace orvalen
