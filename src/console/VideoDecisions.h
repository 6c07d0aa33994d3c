#pragma once
// What the console program does with each video of a plan, decided before
// anything is run: a video that is in the target folder already is
// skipped, so that running again does no harm, and a camera's last run,
// whose newest clip was written a moment ago, may still be growing and is
// left for the next time. Pure: the facts of the disk come in as functions.
#include "ClipCheck.h"
#include "MergePlan.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

enum class VideoAction {
    Join,   // run ffmpeg for it
    Exists, // a file of its name is in the target folder: skipped
    Wait,   // its camera may still be recording it: left for the next time
};

struct VideoJob {
    std::size_t list = 0;  // its list in the plan
    std::u16string name;   // its file name, "Porch_2019_07_18_173900.mp4"
    std::size_t clips = 0; // the clips that are joined
    // How long the joined video should be: the clips' lengths together,
    // what a clip cut short holds of it, what a rebuilt clip keeps.
    std::chrono::duration<double> length{};
    VideoAction action = VideoAction::Join;
};

struct VideoDecisions {
    std::vector<VideoJob> videos;     // in the plan's order
    std::vector<std::size_t> leftOut; // the items left out that are named, in list order
};

// The facts the decisions need from the disk: whether a file exists, and
// how long ago a clip (by its item's place) was last written, nothing when
// that cannot be read.
using FileExists = std::function<bool(const std::u16string& path)>;
using ClipAge = std::function<std::optional<std::chrono::seconds>(std::size_t item)>;

// `items` are those the plan was made from, in list order; `lengths` how
// long each list's video should be (ExpectedLengths, PreparedVideo).
// A video waits when it is the last in the plan of its camera (the folder
// that holds its hour folders) and one of its clips, left out or not, was
// written less than `settle` ago: a clip that the camera is writing has no
// index yet and would be left out. With videos cut at a length, only a
// run's last piece is its camera's last video, so only that piece waits.
// The clips left out of a video that waits are not named: they are left for
// the next time with it.
VideoDecisions DecideVideos(const MergePlan& plan, std::span<const PlanItem> items,
                            std::span<const std::chrono::duration<double>> lengths, const FileExists& exists,
                            const ClipAge& age, std::chrono::seconds settle);

// The joined video is more than 2 s shorter than its clips together: ffmpeg
// stopped at a clip it could not open, and still exited with 0.
bool JoinedShort(std::chrono::duration<double> joined, std::chrono::duration<double> expected);

// The name a video is written under until it is whole:
// "...\Porch_2019_07_18_173900.joining.mp4" for "...\Porch_2019_07_18_173900.mp4".
std::u16string JoiningPath(const std::u16string& video);

// Where ffmpeg's output goes when it fails: "...\Porch_2019_07_18_173900.log".
std::u16string FailureLogPath(const std::u16string& video);

} // namespace orvalen
