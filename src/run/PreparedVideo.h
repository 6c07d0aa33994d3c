#pragma once
// The videos of a prepared Run, one for each planned list, in the plan's
// order: its name, the clips merged into it, how long it should last, what
// it takes on the target, and what the front end does with it in this Run.
#include "ClipCheck.h"
#include "MergePlan.h"
#include "RunRebuild.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

// What a front end does with a planned video in this Run; each use but
// Write has one reason, which is its name.
enum class VideoUse {
    Write, // it is made now
    Skip,  // a file of its name is in the target: it is made already
    Later, // its camera may still be recording it: it is left for a later
           // Run, with the clips left out of it, which that Run names
};

struct PreparedVideo {
    std::u16string name;   // its file name, "Porch_2019_07_18_173900.mp4"
    std::size_t clips = 0; // the clips merged into it
    // How long it should last: an intact clip whole, a clip cut short with
    // what it holds, a rebuilt clip with the pictures it keeps.
    std::chrono::duration<double> length{};
    // What its merged clips take on their drive: a stream copy writes about
    // that, and a video whose sound is converted no more.
    std::uint64_t size = 0;
    VideoUse use = VideoUse::Write;
    // The console program joins it itself and needs no ffmpeg for it.
    bool ownJoin = false;
    // What writing it adds to the target's drive: its size, but less where
    // that drive shares the clips' blocks with the video.
    std::uint64_t adds = 0;
};

// The videos of `plan`, all to be written, from the items it was made from,
// their check results (in the same order) and the rebuilds planned.
std::vector<PreparedVideo> PrepareVideos(const MergePlan& plan, std::span<const PlanItem> items,
                                         std::span<const ClipCheckResult> results,
                                         std::span<const ClipRebuild> rebuilds = {});

} // namespace orvalen
