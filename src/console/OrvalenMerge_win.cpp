// OrvalenMerge.exe: the Run without a window, for the Task Scheduler.
#include "ConsoleCodePage.h"
#include "ExecutablePath.h"
#include "MergeMain.h"
#include "PathSeparators.h"
#include "RegionalSettings.h"
#include "RunFolder.h"

#include <string>
#include <vector>

namespace {

// Handed to MergeMain as a function, not called here. ffmpeg is taken from the program's own
// folder, not from PATH; the members after the separators are left at their defaults.
orvalen::MergeMachine Machine() {
    using namespace orvalen;
    return {FolderOf(ExecutablePath()) + u"\\ffmpeg.exe", RunTempFolder(), LocalTimeNow(), ConsoleCodePage(),
            UserDateTimeSeparators()};
}

int Main(int argc, wchar_t** argv) {
    using namespace orvalen;
    std::vector<std::u16string> arguments;
    // Starts at 1 to leave out the program's name. The cast holds because wchar_t is a 16-bit
    // UTF-16 unit on Windows.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return MergeMain(arguments, {u"OrvalenMerge", MergeHost::Windows, Machine});
}

} // namespace

// wmain has no implicit return 0.
int wmain(int argc, wchar_t** argv) { return Main(argc, argv); }
