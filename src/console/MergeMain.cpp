#include "MergeMain.h"

#include "AppError.h"
#include "ConsoleHost.h"
#include "ErrorTexts.h"
#include "MergeTexts.h"
#include "ProgramVersion.h"
#include "Utf.h"

#include <optional>
#include <string>

namespace orvalen {
namespace {

std::u16string VersionText() {
    return Ascii(std::to_string(kProgramVersionMajor) + "." + std::to_string(kProgramVersionMinor) + "." +
                 std::to_string(kProgramVersionRelease));
}

} // namespace

int MergeMain(std::span<const std::u16string> arguments, const MergeProgram& program) {
    const ParsedArguments parsed = ParseMergeArguments(arguments);
    if (!parsed.options) {
        PrintText(std::u16string(program.name) + u": " + parsed.error + u". Try --help.\n");
        return kExitWrongArgument;
    }
    if (parsed.options->help) {
        PrintText(MergeHelpText(program.name, VersionText(), program.host));
        return kExitDone;
    }
    if (parsed.options->version) {
        PrintText(std::u16string(program.name) + u" " + VersionText() + u"\n");
        return kExitDone;
    }
    std::optional<MergeMachine> machine;
    try {
        machine = program.machine();
    } catch (...) {
        PrintLine(CurrentExceptionText());
        return kExitFailed;
    }
    // Only a POSIX host can find none: Windows' is the one beside the
    // program, whose absence the Run's checks name. Said before anything
    // else when the Run wants ffmpeg before it reads a clip; else the
    // prepared Run says whether it wants one.
    if (parsed.options->ffmpeg.empty() && machine->defaultFfmpeg.empty() &&
        FfmpegWantedFirst(MergeReaders(*parsed.options))) {
        PrintLine(kNoFfmpegOnPathText);
        return kExitWrongArgument;
    }
    const InterruptStop interrupt;
    return RunMerge(*parsed.options, *machine, interrupt.Token());
}

} // namespace orvalen
