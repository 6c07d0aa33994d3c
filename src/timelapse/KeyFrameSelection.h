#pragma once
// Which key frames a time-lapse shows and for how long: each for the time
// to the next key frame shown, divided by the speed, so that a day at 60x
// lasts 24 minutes whatever the camera's key frame interval. Pure: times
// in, durations out.
#include <cstdint>
#include <span>
#include <vector>

namespace orvalen {

// The most pictures a second a time-lapse shows; key frames closer than
// that once sped up are skipped evenly.
inline constexpr std::uint32_t kTimelapsePicturesPerSecond = 30;

struct ShownKeyFrame {
    std::size_t keyFrame = 0;  // index into the key frames handed in
    std::uint64_t duration = 0; // in the video's time scale, at least 1
};

struct TimelapseSelection {
    std::vector<ShownKeyFrame> shown;
    std::uint64_t duration = 0; // of them all together
};

// `keyTimes`: each key frame's decoding time in ticks of `timeScale`,
// rising; `end`: when the video's pictures end. A key frame is shown when
// it lies at least 1/30 s after the one shown before it, once sped up; each
// shown lasts until the next one shown (the last until `end`), sped up.
// The durations are the differences of the sped-up times rounded, so that
// together they last the video's span sped up, without rounding drifting.
// Nothing is shown without key frames.
TimelapseSelection SelectKeyFrames(std::span<const std::uint64_t> keyTimes, std::uint64_t end,
                                   std::uint32_t timeScale, std::uint32_t speed);

} // namespace orvalen
