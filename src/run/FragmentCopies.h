#pragma once
// The fragmented clips of a Run that a power loss cut inside a fragment,
// given to ffmpeg as copies in the run folder that end at their last whole
// sample: ffmpeg would read the torn rest of the last fragment as a partial
// picture. The clips on the card are only ever read.
#include "ClipCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace orvalen {

struct FragmentCopy {
    std::size_t clip = 0;        // its place in the clips
    std::u16string cutPath;      // the clip's own path, read when the copy is written
    std::uint64_t keptTicks = 0; // what the check found kept, which the copy must keep
    // The copy's name inside the run folder, where the concat lists are:
    // the lists name it so, relative to themselves.
    std::u16string fileName;
};

// A copy for every fragmented clip that the check found cut short, in list
// order.
std::vector<FragmentCopy> PlanFragmentCopies(const std::vector<CollectedClip>& clips,
                                             const std::vector<ClipCheckResult>& results);

// Writes each copy into `folder` under its file name, reading the clip
// again. Raises AppError when a clip no longer reads as it was checked, or
// a copy cannot be written; false when `stop` was requested before all
// were written.
bool WriteFragmentCopies(std::span<const FragmentCopy> copies, const std::u16string& folder, std::stop_token stop);

} // namespace orvalen
