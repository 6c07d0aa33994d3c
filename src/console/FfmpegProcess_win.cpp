#include "FfmpegProcess.h"

#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {
namespace {

// One argument as the C runtime of the started program splits its command
// line back: quoted when it holds a space, a tab or a quote, each quote
// escaped, and the backslashes before a quote or the closing quote
// doubled.
void AppendArgument(std::wstring& line, std::wstring_view argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// An inheritable handle, as the started program gets it.
UniqueHandle OpenInheritable(const std::u16string& path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileW(AsWide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// How often a running ffmpeg is looked at for a stop that was asked.
constexpr DWORD kStopPollMilliseconds = 100;

// A job that ends every process in it when its last handle closes. This
// program holds the only handle, so however it ends (returning, Task
// Manager, the Task Scheduler's time limit), the system closes the handle
// and ends ffmpeg with it instead of leaving it writing into the target.
UniqueHandle KillOnCloseJob() {
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.reset();
    return job;
}

} // namespace

FfmpegExit RunFfmpeg(const std::u16string& program, const std::vector<std::u16string>& arguments,
                     const std::u16string& logPath, std::stop_token stop) {
    std::wstring line;
    AppendArgument(line, Wide(program));
    for (const std::u16string& argument : arguments)
        AppendArgument(line, Wide(argument));

    // No input: ffmpeg asks nothing and reads no keys. Its output, which it
    // writes to standard error, goes into the log.
    const UniqueHandle input = OpenInheritable(u"NUL", GENERIC_READ, OPEN_EXISTING);
    const UniqueHandle log = OpenInheritable(logPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (!input || !log) return {false, false, 0, ::GetLastError()};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = log.get();
    startup.hStdError = log.get();
    PROCESS_INFORMATION started{};
    const UniqueHandle job = KillOnCloseJob();
    // Without a console of its own: the program's window (or none, when a
    // scheduled task runs it hidden) is the only one. Ctrl+C reaches this
    // program alone, which ends ffmpeg itself. Started suspended, so that it
    // is in the job before it runs a single instruction or starts a process
    // of its own, which the job then holds too.
    if (!::CreateProcessW(AsWide(program), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &started)) {
        return {false, false, 0, ::GetLastError()};
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    // A job refused (Windows before 8 puts no job inside the one a
    // scheduled task may run in) leaves ffmpeg to run as it would without:
    // the join itself does not need the job.
    if (job) ::AssignProcessToJobObject(job.get(), process.get());
    ::ResumeThread(thread.get());
    FfmpegExit exit{true};
    while (::WaitForSingleObject(process.get(), kStopPollMilliseconds) == WAIT_TIMEOUT) {
        if (stop.stop_requested()) {
            ::TerminateProcess(process.get(), 1);
            ::WaitForSingleObject(process.get(), INFINITE);
            exit.stopped = true;
            return exit;
        }
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process.get(), &status);
    exit.status = status;
    return exit;
}

std::u16string StartErrorText(std::uint32_t error) { return FailedCallText(u"Starting ffmpeg", error); }

} // namespace orvalen
