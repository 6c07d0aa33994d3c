#pragma once
// A time-lapse of a video on disk: its index read, its key frames
// selected (KeyFrameSelection) and made distinct (KeyFramePictures), and
// the time-lapse written as an MP4 of its own. The one file that reads a
// video's index and writes an MP4 for the time-lapse.
#include "KeyFramePictures.h"
#include "KeyFrameSelection.h"

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace orvalen {

struct ShownSample {
    std::uint64_t offset = 0; // in the video
    std::uint32_t size = 0;
    std::uint64_t duration = 0; // in the picture track's time scale
};

// What a time-lapse is made from: the video's boxes it reuses and the key
// frames it shows, each for its time.
struct TimelapseSource {
    std::u16string video;
    std::uint64_t videoSize = 0;
    std::string fileType;   // "ftyp"
    std::string movieHeader; // "mvhd"
    std::uint32_t movieTimeScale = 0;
    // The picture track's boxes, as the video holds them.
    std::string trackHeader, mediaHeader, handlerBox, mediaInfoHeader, dataInfo, descriptions;
    std::uint32_t timeScale = 0;
    KeyFrameCoding coding;
    std::vector<ShownSample> shown;
    std::uint64_t duration = 0; // of the time-lapse, in the track's time scale
};

// The source of `video`'s time-lapse at `speed`, or why there is none.
std::variant<TimelapseSource, TimelapseRefusal> PlanTimelapse(const std::u16string& video, std::uint32_t speed);

// How long the time-lapse lasts.
std::chrono::duration<double> TimelapseLength(const TimelapseSource& source);

// The most bytes the time-lapse takes, whatever its key frames' rewriting
// adds.
std::uint64_t TimelapseLargestSize(const TimelapseSource& source);

// Writes the time-lapse to `target`, which must not exist. Finished, or
// stopped between two pieces, or a key frame that could not be made
// distinct (TimelapseRefusal); either way the partial file stays for the
// caller to remove. Raises AppError when a file cannot be made, read or
// written.
struct TimelapseStopped {};
using TimelapseWritten = std::variant<std::monostate, TimelapseStopped, TimelapseRefusal>;
TimelapseWritten WriteTimelapse(const TimelapseSource& source, const std::u16string& target, std::stop_token stop);

} // namespace orvalen
