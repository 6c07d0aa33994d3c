#pragma once
// The clips of a Run that a power loss cut before their index was written,
// rebuilt from a neighbouring intact clip of the same camera: planned in
// memory after the check, written into the run folder when the Run is
// carried out. The clips on the card are only ever read.
#include "ClipCheck.h"
#include "ClipRebuild.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace orvalen {

// One damaged clip that can be rebuilt, and how.
struct ClipRebuild {
    std::size_t clip = 0;      // its place in the clips
    std::size_t reference = 0; // the place of the intact clip it is rebuilt from
    std::u16string cutPath;    // the clip's own path, read again when it is written
    RebuildPlan plan;
    // The rebuilt clip's name inside the run folder, where the concat lists
    // are too: the lists name it so, relative to themselves, and need no
    // change when the run folder's name does.
    std::u16string fileName;

    // How much of the clip is kept, against the reference's length.
    ClipLength Length() const;
};

// The intact clip a damaged clip is rebuilt from: of the same camera
// folder, the nearest before it in list order (which is the order of time
// within a camera's hour folders), else the nearest after it; none when the
// camera has no intact clip.
std::optional<std::size_t> NearestReference(const std::vector<CollectedClip>& clips,
                                            const std::vector<ClipCheckResult>& results, std::size_t clip,
                                            bool before);

// Told how many damaged clips have been looked at, of how many.
using RebuildProgress = std::function<void(std::size_t done, std::size_t total)>;

// Plans the rebuild of every damaged clip for which a reference gives a
// plan (the nearest before it; when that gives none, the nearest after it),
// in list order; nothing when `stop` was requested. Each damaged clip and
// its reference are read whole, one clip at a time; a clip that cannot be
// read or rebuilt stays damaged.
std::optional<std::vector<ClipRebuild>> PlanRebuilds(const std::vector<CollectedClip>& clips,
                                                     const std::vector<ClipCheckResult>& results,
                                                     const RebuildProgress& progress, std::stop_token stop);

// Writes each rebuilt clip into `folder` under its file name, reading the
// cut clip again. Raises AppError when a cut clip can no longer be read as
// it was planned, or a rebuilt clip cannot be written; false when `stop`
// was requested before all were written.
bool WriteRebuiltClips(std::span<const ClipRebuild> rebuilds, const std::u16string& folder, std::stop_token stop);

} // namespace orvalen
