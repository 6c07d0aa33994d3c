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
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvalen {

struct ClipTables; // src/join: what the console program joins a clip by

// Why ffmpeg joins a video.
enum class FfmpegReason {
    EveryVideo, // the Run has no join of its own (the window; the console's --join ffmpeg)
    CutShort,   // a clip cut short, whose part-frame at its end ffmpeg drops
    Form,       // a clip of a form the program does not join, or clips it cannot join together
};

struct FfmpegJoin {
    FfmpegReason reason = FfmpegReason::EveryVideo;
};

// A video that the console program joins by itself, planned when the Run
// was prepared and written as planned: a clip no longer as it was read
// then fails the video, which no ffmpeg joins instead.
struct OwnJoinPlan {
    // Each merged clip's tables, in list order, as its video is written
    // from them (the card's clip, or the rebuilt clip as it will be
    // written), their entries per sample shed; none when the Run is not
    // carried out (the console's dry run) and only the decision counts.
    std::shared_ptr<const std::vector<ClipTables>> clips;
    // Its clips' sound is G.711 or PCM, which ffmpeg encodes to AAC for it
    // before the program joins it: the one use of ffmpeg it has.
    bool encodesSound = false;
};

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
    // How it is joined: decided once, when the Run is prepared, for a
    // video written now; the console program joins it itself and needs no
    // ffmpeg for it, or ffmpeg joins it, for the reason named.
    std::variant<FfmpegJoin, OwnJoinPlan> join;
    bool OwnJoined() const { return std::holds_alternative<OwnJoinPlan>(join); }
    // What writing it adds to the target's drive: its size, but less where
    // that drive shares the clips' blocks with the video.
    std::uint64_t adds = 0;
};

// Some video written now (VideoUse::Write) needs ffmpeg: it joins it, or
// encodes its sound for the program's own join.
bool FfmpegJoinsSome(std::span<const PreparedVideo> videos);

// The videos of `plan`, all to be written, from the items it was made from,
// their check results (in the same order) and the rebuilds planned.
std::vector<PreparedVideo> PrepareVideos(const MergePlan& plan, std::span<const PlanItem> items,
                                         std::span<const ClipCheckResult> results,
                                         std::span<const ClipRebuild> rebuilds = {});

} // namespace orvalen
