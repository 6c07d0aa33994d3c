#pragma once
// What the console program does with each video of a plan, decided before
// anything is run: a video that is in the target folder already is
// skipped, so that running again does no harm, and a camera's last run,
// whose newest clip was written a moment ago, may still be growing and is
// left for the next time. Pure: the facts of the disk come in as functions.
#include "MergePlan.h"
#include "PreparedVideo.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

// The facts the decisions need from the disk: whether a file exists, and
// how long ago a clip (by its item's place) was last written, nothing when
// that cannot be read.
using FileExists = std::function<bool(const std::u16string& path)>;
using ClipAge = std::function<std::optional<std::chrono::seconds>(std::size_t item)>;

// One use for each list of `plan`, in its order; `items` are those the
// plan was made from, in list order. A video whose name is in the target
// is skipped (VideoUse::Skip). A video is left for later (VideoUse::Later)
// when it is the last in the plan of its camera (the folder that holds its
// hour folders) and one of its clips, left out or not, was written less
// than `settle` ago: a clip that the camera is writing has no index yet and
// would be left out. With videos cut at a length, only a run's last piece
// is its camera's last video, so only that piece waits.
std::vector<VideoUse> DecideVideos(const MergePlan& plan, std::span<const PlanItem> items, const FileExists& exists,
                                   const ClipAge& age, std::chrono::seconds settle);

// The joined video is more than 2 s shorter than its clips together: ffmpeg
// stopped at a clip it could not open, and still exited with 0.
bool JoinedShort(std::chrono::duration<double> joined, std::chrono::duration<double> expected);

// The name a video is written under until it is whole:
// "...\Porch_2019_07_18_173900.joining.mp4" for "...\Porch_2019_07_18_173900.mp4".
std::u16string JoiningPath(const std::u16string& video);

// Whether a file's name is one the program gives a video:
// "Porch_2019_07_18_173900.mp4", or with the "_2" of a second video of that
// name; its time-lapse's and temporary names are not.
bool IsVideoName(std::u16string_view name);

// The time-lapse beside a video: "...\Porch_2019_07_18_173900_timelapse.mp4".
std::u16string TimelapsePath(const std::u16string& video);

// Where ffmpeg's output goes when it fails: "...\Porch_2019_07_18_173900.log".
std::u16string FailureLogPath(const std::u16string& video);

} // namespace orvalen
