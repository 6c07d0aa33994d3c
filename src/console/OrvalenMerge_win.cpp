// OrvalenMerge.exe: the Run without a window, for the Task Scheduler.
#include "ConsoleCodePage.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "ExecutablePath.h"
#include "MergeArguments.h"
#include "MergeRun.h"
#include "MergeTexts.h"
#include "PathSeparators.h"
#include "ProgramVersion.h"
#include "RegionalSettings.h"
#include "RunFolder.h"
#include "Utf.h"

#include <string>
#include <vector>

namespace {

constexpr std::u16string_view kProgramName = u"OrvalenMerge";

std::u16string VersionText() {
    using namespace orvalen;
    return Ascii(std::to_string(kProgramVersionMajor) + "." + std::to_string(kProgramVersionMinor) + "." +
                 std::to_string(kProgramVersionRelease));
}

int Main(int argc, wchar_t** argv) {
    using namespace orvalen;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    const ParsedArguments parsed = ParseMergeArguments(arguments);
    if (!parsed.options) {
        PrintText(std::u16string(kProgramName) + u": " + parsed.error + u". Try --help.\n");
        return kExitWrongArgument;
    }
    if (parsed.options->help) {
        PrintText(MergeHelpText(kProgramName, VersionText()));
        return kExitDone;
    }
    const InterruptStop interrupt;
    try {
        const MergeMachine machine{FolderOf(ExecutablePath()) + u"\\ffmpeg.exe", RunTempFolder(), LocalTimeNow(),
                                   ConsoleCodePage(), UserDateTimeSeparators()};
        return RunMerge(*parsed.options, machine, interrupt.Token());
    } catch (const AppError& error) {
        PrintText(ErrorText(error) + u"\n");
        return kExitFailed;
    }
}

} // namespace

// wmain has no implicit return 0.
int wmain(int argc, wchar_t** argv) { return Main(argc, argv); }
