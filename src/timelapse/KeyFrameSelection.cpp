#include "KeyFrameSelection.h"

#include <algorithm>

namespace orvalen {
namespace {

// `ticks` divided by the speed, to the nearest tick.
std::uint64_t SpedUp(std::uint64_t ticks, std::uint32_t speed) { return (ticks + speed / 2) / speed; }

} // namespace

TimelapseSelection SelectKeyFrames(std::span<const std::uint64_t> keyTimes, std::uint64_t end,
                                   std::uint32_t timeScale, std::uint32_t speed) {
    TimelapseSelection selection;
    if (keyTimes.empty() || speed == 0) return selection;
    const std::uint64_t start = keyTimes.front();
    end = std::max(end, keyTimes.back() + 1);
    // Shown for at least 1/30 s once sped up: a gap of at least this many
    // ticks of the video, in whole numbers so that 2 s at 60x is exactly
    // 1/30 s and keeps every key frame.
    const std::uint64_t spanTimes30 = static_cast<std::uint64_t>(timeScale) * speed;
    std::vector<std::size_t> picked{0};
    for (std::size_t k = 1; k < keyTimes.size(); ++k) {
        if ((keyTimes[k] - keyTimes[picked.back()]) * kTimelapsePicturesPerSecond >= spanTimes30) picked.push_back(k);
    }
    std::uint64_t shownStart = 0;
    for (std::size_t p = 0; p < picked.size(); ++p) {
        const std::uint64_t next = p + 1 < picked.size() ? keyTimes[picked[p + 1]] : end;
        const std::uint64_t shownEnd = std::max(SpedUp(next - start, speed), shownStart + 1);
        selection.shown.push_back(ShownKeyFrame{picked[p], shownEnd - shownStart});
        shownStart = shownEnd;
    }
    selection.duration = shownStart;
    return selection;
}

} // namespace orvalen
