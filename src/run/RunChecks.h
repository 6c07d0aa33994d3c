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
#include <variant>
#include <vector>

namespace orvalen {

// Why a Run is refused before anything is written: one kind each, with
// the data of its own that each front end words in its own way.
namespace refused {

struct NoFfmpeg {
    std::u16string ffmpeg; // the ffmpeg.exe the commands use, which is no file
};

struct NoTarget {
    std::u16string target; // the target, which is no folder
};

struct NothingToMerge {
    std::vector<LeftOutClip> leftOut; // every clip, each left out
};

struct InvalidDate {
    std::u16string date; // a clip's date and time as the error spells it, which is no date
};

struct Oversized {
    OversizedVideo video; // larger than the target's file system holds
};

// Clips would be left out and the request says Stop.
struct LeftOut {
    std::vector<LeftOutClip> leftOut;
    std::size_t clips = 0; // every clip of the Run
    // The clips rebuilt, which the console names before those left out, as
    // when it joins.
    std::vector<RebuiltCutClip> rebuilt;
};

// The videos written need more than the target's drive has free.
struct NoSpace {
    std::u16string target;
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
};

} // namespace refused

using RunRefusal = std::variant<refused::NoFfmpeg, refused::NoTarget, refused::NothingToMerge, refused::InvalidDate,
                                refused::Oversized, refused::LeftOut, refused::NoSpace>;

// The checks that need no clip, in this order: ffmpeg is a file (the very
// path that the commands use), then the target exists and is a folder;
// nothing when both are there. PrepareRun makes them first; the console
// program makes them before its search too.
std::optional<RunRefusal> RefuseCommands(const std::u16string& ffmpeg, const std::u16string& target_dir);

// The target's check alone, for a Run that may need no ffmpeg: whether it
// does is known only once its videos are planned.
std::optional<RunRefusal> RefuseTarget(const std::u16string& target_dir);

} // namespace orvalen
