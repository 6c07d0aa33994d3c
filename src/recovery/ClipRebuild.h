#pragma once
// A clip that a power loss cut before its "moov" box was written, rebuilt
// as a playable clip from its own frames and what an intact clip of the
// same camera (the reference) tells: the plan is made from the bytes of
// both, in memory; the rebuilt clip's bytes are made from the plan and the
// cut clip's bytes. Neither clip is ever written.
#include "RecoveryPlan.h"
#include "RecoveryReference.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

struct RebuildPlan {
    RecoveryReference reference;
    RecoveryPlan recovery;
    // The reference's video duration, in the reference's video time scale:
    // how long the cut clip would have been.
    std::uint64_t referenceTicks = 0;
    // The reference's sound carries no lengths (AAC): the rebuilt clip's
    // sound is silence of the reference's configuration, as long as its
    // picture.
    bool soundSilent = false;
};

// The plan for `cutClip` with `referenceClip` as its reference, or none:
// when the cut clip is no clip whose "mdat" box runs to its end without a
// "moov" box, when the reference gives no usable reference (among them one
// whose pictures have composition offsets, "ctts", and one whose AAC sound
// is not AAC-LC in one or two channels, whose silence is not made), or
// when no whole frame is found.
std::optional<RebuildPlan> PlanRebuild(std::string_view referenceClip, std::string_view cutClip);

// The whole rebuilt clip: "ftyp", an "mdat" box with the frames and sound
// the plan keeps (the frames and fixed-size sound chunks byte for byte in
// their order, silent AAC frames as one chunk after them), then a new
// "moov" box with the reference's sample descriptions and track boxes and
// new sample tables for those frames and that sound.
// `cutClip` is the same bytes the plan was made from.
std::string RebuiltClipBytes(const RebuildPlan& plan, std::string_view cutClip);

} // namespace orvalen
