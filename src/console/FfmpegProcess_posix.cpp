#include "FfmpegProcess.h"

#include "HostPath_posix.h"
#include "SystemCodeText.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace orvalen {
namespace {

// How often a running ffmpeg is looked at for a stop that was asked.
constexpr std::chrono::milliseconds kStopPoll{100};

// In the child between fork and exec, where only async-signal-safe calls
// may be made. ffmpeg gets a process group of its own, so that Ctrl+C on
// the terminal reaches this program alone, which ends ffmpeg itself (as on
// Windows); and it is killed when this program dies in any way, even by
// SIGKILL. The parent-death signal follows the thread that forked, which is
// the program's main thread, living as long as the program. A parent that
// died before the signal was set is seen in getppid.
[[noreturn]] void ExecChild(const char* program, char* const* argv, int input, int log, int report, pid_t parent) {
    ::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    // The parent blocks its stop signals and ignores SIGPIPE; ffmpeg gets
    // the defaults.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0) {
        const int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    ::execv(program, argv);
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

FfmpegExit RunFfmpeg(const std::u16string& program, const std::vector<std::u16string>& arguments,
                     const std::u16string& logPath, std::stop_token stop) {
    // Every argument that is a path holds the core's separator, and no other
    // argument holds a backslash or a byte the core escapes: all map alike.
    const std::string path = ToHostPath(program);
    std::vector<std::string> texts{path};
    for (const std::u16string& argument : arguments)
        texts.push_back(ToHostPath(argument));
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // No input: ffmpeg asks nothing and reads no keys. Its output, which it
    // writes to standard error, goes into the log.
    const UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const UniqueFd log(::open(ToHostPath(logPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (input.get() < 0 || log.get() < 0) return {false, false, 0, static_cast<std::uint32_t>(errno)};
    // The child reports a failed exec through a pipe that the exec closes.
    int reportEnds[2];
    if (::pipe2(reportEnds, O_CLOEXEC) != 0) return {false, false, 0, static_cast<std::uint32_t>(errno)};
    UniqueFd reportRead(reportEnds[0]);
    UniqueFd reportWrite(reportEnds[1]);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return {false, false, 0, static_cast<std::uint32_t>(errno)};
    if (child == 0) ExecChild(path.c_str(), argv.data(), input.get(), log.get(), reportWrite.get(), parent);
    ::close(reportWrite.release());
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof execError) {
        ::waitpid(child, nullptr, 0);
        return {false, false, 0, static_cast<std::uint32_t>(execError)};
    }

    FfmpegExit exit{true};
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return exit;
        if (stop.stop_requested()) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            exit.stopped = true;
            return exit;
        }
        std::this_thread::sleep_for(kStopPoll);
    }
    // systemd's stop sends SIGTERM to ffmpeg too, which may end it before
    // the program has seen its own: a join that ended while the stop was
    // asked is a stopped one.
    if (stop.stop_requested()) {
        exit.stopped = true;
        return exit;
    }
    // A signal's death reads as a shell reports it: 128 + the signal.
    exit.status = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                                    : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return exit;
}

std::u16string StartErrorText(std::uint32_t error) { return u"Starting ffmpeg failed: " + SystemCodeText(error); }

} // namespace orvalen
