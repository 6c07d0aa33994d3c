// orvalen-merge: the Run without a window on Linux, for cron and systemd
// timers. The same program as OrvalenMerge.exe with a POSIX host: ffmpeg
// from PATH, the run folder in TMPDIR, paths with "/".
#include "ConsoleCodePage.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "HostPath_posix.h"
#include "MergeArguments.h"
#include "MergeRun.h"
#include "MergeTexts.h"
#include "ProgramVersion.h"
#include "RegionalSettings.h"
#include "StopSignal_posix.h"
#include "Utf.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view kProgramName = u"orvalen-merge";

std::u16string VersionText() {
    using namespace orvalen;
    return Ascii(std::to_string(kProgramVersionMajor) + "." + std::to_string(kProgramVersionMinor) + "." +
                 std::to_string(kProgramVersionRelease));
}

// The first "ffmpeg" on PATH that is a file this user may run, as a shell
// finds it; empty when there is none. An empty entry is the current folder.
std::string FfmpegOnPath() {
    const char* path = std::getenv("PATH");
    std::string_view entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        const std::string candidate = (entry.empty() ? std::string(".") : std::string(entry)) + "/ffmpeg";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        entries.remove_prefix(colon + 1);
    }
}

// TMPDIR, else the system's temporary folder.
std::u16string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return orvalen::FromHostPath(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

int Main(int argc, char** argv) {
    using namespace orvalen;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(FromHostPath(argv[i]));
    const ParsedArguments parsed = ParseMergeArguments(arguments);
    if (!parsed.options) {
        PrintText(std::u16string(kProgramName) + u": " + parsed.error + u". Try --help.\n");
        return kExitWrongArgument;
    }
    if (parsed.options->help) {
        PrintText(MergeHelpText(kProgramName, VersionText(), MergeHost::Posix));
        return kExitDone;
    }
    const std::string ffmpeg = FfmpegOnPath();
    if (parsed.options->ffmpeg.empty() && ffmpeg.empty()) {
        PrintText(u"ffmpeg was not found on PATH; name it with --ffmpeg.\n");
        return kExitWrongArgument;
    }
    // Output into a closed pipe fails the write instead of ending the
    // program with ffmpeg and the run folder left behind.
    ::signal(SIGPIPE, SIG_IGN);
    int status = kExitFailed;
    {
        const InterruptStop interrupt;
        try {
            const MergeMachine machine{FromHostPath(ffmpeg),     TempFolder(), LocalTimeNow(),     ConsoleCodePage(),
                                       UserDateTimeSeparators(), u"ffmpeg",    ListPathForm::Posix};
            status = RunMerge(*parsed.options, machine, interrupt.Token());
        } catch (const AppError& error) {
            PrintText(ErrorText(error) + u"\n");
        }
    }
    // A stop by SIGTERM (systemd's stop, a timer's time limit) ends as a
    // shell reports a program that SIGTERM ended; Ctrl+C and SIGHUP as
    // SIGINT does.
    if (status == kExitStopped && StopSignal() == SIGTERM) return 128 + SIGTERM;
    return status;
}

} // namespace

int main(int argc, char** argv) { return Main(argc, argv); }
