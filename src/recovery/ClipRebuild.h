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
#include <vector>

namespace orvalen {

struct RebuildPlan {
    RecoveryReference reference;
    RecoveryPlan recovery;
    // The reference's video duration, in the reference's video time scale:
    // how long the cut clip would have been.
    std::uint64_t referenceTicks = 0;
    // AAC sound is kept frame by frame; where the pictures last longer than
    // the whole frames kept (the last chunk, cut), silent frames of the
    // reference's configuration follow them, as many as cover the pictures.
    std::uint64_t silentFrames = 0;
    // With B-frames: each kept picture's place in the order shown, in
    // frames from the first, from its slices' order counts; empty when
    // the pictures are shown in decoding order.
    std::vector<std::uint64_t> presentationPlaces{};
    bool soundSilent = false;            // some of the sound is such silence
    std::uint32_t soundWholeSeconds = 0; // the seconds of sound kept before it, rounded down
};

// The plan for `cutClip` with `referenceClip` as its reference, or none:
// when the cut clip is no clip whose "mdat" box runs to its end without a
// "moov" box, when the reference gives no usable reference (among them one
// whose pictures have composition offsets, "ctts", and one whose AAC sound
// is not AAC-LC of 1024 samples a frame in one or two channels, whose
// frames are not read nor silence made, and one with composition offets,
// "ctts", whose pictures' order counts do not read or do not give each of
// its pictures its own place in the order shown), or when no whole frame
// is found, or the order counts of the kept pictures do not read.
std::optional<RebuildPlan> PlanRebuild(std::string_view referenceClip, std::string_view cutClip);

// The whole rebuilt clip: "ftyp", an "mdat" box with the frames and sound
// the plan keeps (the frames, fixed-size sound chunks and AAC frames byte
// for byte in their order, silent AAC frames as one chunk after them), then a new
// "moov" box with the reference's sample descriptions and track boxes and
// new sample tables for those frames and that sound.
// `cutClip` is the same bytes the plan was made from. In memory, for the
// tests; a file is written as it streams (WriteRebuiltClip, MovieWriter).
std::string RebuiltClipBytes(const RebuildPlan& plan, std::string_view cutClip);

} // namespace orvalen
