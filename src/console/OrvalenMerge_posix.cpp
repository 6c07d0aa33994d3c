// orvalen-merge: the Run without a window on Linux, for cron and systemd
// timers. The same program as OrvalenMerge.exe with a POSIX host: ffmpeg
// from PATH, the run folder in TMPDIR, paths with "/".
#include "ConsoleCodePage.h"
#include "HostPath_posix.h"
#include "MergeMain.h"
#include "MergeTexts.h"
#include "RegionalSettings.h"
#include "StopSignal_posix.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

orvalen::MergeMachine Machine() {
    using namespace orvalen;
    return {FromHostPath(FfmpegOnPath()), TempFolder(), LocalTimeNow(),     ConsoleCodePage(),
            UserDateTimeSeparators(),     u"ffmpeg",    ListPathForm::Posix};
}

int Main(int argc, char** argv) {
    using namespace orvalen;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(FromHostPath(argv[i]));
    // Output into a closed pipe fails the write instead of ending the
    // program with ffmpeg and the run folder left behind.
    ::signal(SIGPIPE, SIG_IGN);
    const int status = MergeMain(arguments, {u"orvalen-merge", orvalen::MergeHost::Posix, Machine});
    // A stop by SIGTERM (systemd's stop, a timer's time limit) ends as a
    // shell reports a program that SIGTERM ended; Ctrl+C and SIGHUP as
    // SIGINT does.
    if (status == kExitStopped && StopSignal() == SIGTERM) return 128 + SIGTERM;
    return status;
}

} // namespace

int main(int argc, char** argv) { return Main(argc, argv); }
