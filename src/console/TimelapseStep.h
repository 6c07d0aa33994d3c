#pragma once
// The time-lapse of each video the console program makes or finds made
// already (--timelapse): written beside the video under a temporary name,
// counted against the drive's free space, checked, then given its own
// name; skipped when it exists. Never a reason to keep or move clips: it is
// made after the video's own step is done.
#include "MergeTexts.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

namespace orvalen {

class TimelapseStep {
public:
    TimelapseStep(std::uint32_t speed, bool dryRun, MergeCounts& counts)
        : speed_(speed), dryRun_(dryRun), counts_(counts) {}

    // The time-lapse of `video`, video `number` of `count`, with its line;
    // nothing when the video is not there (its join failed). False when
    // the stop was asked: the partial time-lapse is gone.
    bool Make(const std::u16string& video, std::size_t number, std::size_t count, std::stop_token stop);

private:
    std::uint32_t speed_;
    bool dryRun_;
    MergeCounts& counts_;
};

} // namespace orvalen
