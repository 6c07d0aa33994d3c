#pragma once
// The console program's Run: the window's pipeline (search, check, decide,
// plan) with the videos joined here, one after the other, by ffmpeg started
// for each, instead of a script handed to a console.
#include "CodePage.h"
#include "DateTimeSeparators.h"
#include "MergeArguments.h"
#include "MergeText.h"
#include "PreparedRun.h"
#include "RunFolderSystem.h"

#include <stop_token>
#include <string>

namespace orvalen {

// What the Run needs from the machine, read by the program's entry.
struct MergeMachine {
    std::u16string defaultFfmpeg; // run when no --ffmpeg is given
    std::u16string tmp_dir;       // TEMP, where the run folder is made
    LocalTime now;
    CodePage consoleCodePage;
    DateTimeSeparators dateTimeSeparators;
    std::u16string_view ffmpegName = u"ffmpeg.exe"; // as the lines name the program
    ListPathForm listPaths = ListPathForm::Windows; // how the ffmpeg run reads its lists
};

// What the Run of `options` reads besides the clips' folders: with
// --join own, the program's own join of what it can, planned when the Run
// is prepared (whose tables a dry run does not keep).
RunReaders MergeReaders(const MergeOptions& options);

// Runs the merge that `options` ask for, printing as it goes (PrintText),
// and gives the exit status (MergeTexts.h). A stop (Ctrl+C) ends ffmpeg,
// removes the video it was writing and the run folder, and gives 130.
int RunMerge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop);

} // namespace orvalen
