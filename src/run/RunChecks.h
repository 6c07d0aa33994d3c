#pragma once
// What every group command needs, checked before a Run writes anything: a
// command that cannot work would otherwise fail in the script's console,
// after the window has closed. And every reason for which a Run is refused
// before it writes, as data that each front end words in its own way.
#include "ClipCheck.h"
#include "VideoSizes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalen {

// Why a Run is refused before anything is written.
enum class RefusalKind {
    FfmpegMissing,  // `path`, the ffmpeg.exe, is no file
    TargetMissing,  // `path`, the target folder, is no folder
    NothingToMerge, // every clip is left out (`leftOut`, `clips`)
    InvalidDate,    // `path`, a clip's date and time as the error spells it, is no date
    Oversized,      // `oversized`, a video larger than the target's file system holds
    LeftOut,        // clips would be left out (`leftOut`) and the request says Stop
    NoSpace,        // the videos written need `needed` bytes, the target's drive has `free`
};

struct RunRefusal {
    RefusalKind kind = RefusalKind::NothingToMerge;
    std::u16string path{};
    std::vector<LeftOutClip> leftOut{};
    std::size_t clips = 0; // every clip of the Run
    std::optional<OversizedVideo> oversized{};
    // LeftOut: the clips rebuilt, which the console names before those
    // left out, as when it joins.
    std::vector<RebuiltCutClip> rebuilt{};
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
};

// The checks that need no clip, in this order: ffmpeg is a file (the very
// path that the commands use), then the target exists and is a folder;
// nothing when both are there. PrepareRun makes them first; the console
// program makes them before its search too.
std::optional<RunRefusal> RefuseCommands(const std::u16string& ffmpeg, const std::u16string& target_dir);

// The same checks for the ffmpeg.exe in `curDir`, raising AppError on the
// first that fails (FfmpegMissing with `curDir`, TargetMissing).
void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir);

} // namespace orvalen
