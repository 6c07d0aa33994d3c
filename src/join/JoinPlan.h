#pragma once
// The plan of a video joined from clips by the program itself: where each
// clip's data goes in the video's one "mdat" box, and how each track's
// samples are timed across the clips, so that one "moov" box at the front
// indexes every sample of every clip where it now lies. Pure: the clips'
// tables come in, the plan goes out, and the "moov" box is written from
// both (JoinedMovie, which counts its size for the plan).
#include "ClipTables.h"
#include "JoinedMovie.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

// The joined movie, and where its boxes lie in the video.
struct JoinPlan : JoinedMovie {
    std::uint64_t movieSize = 0;  // of the "moov" box
    std::uint64_t dataOffset = 0; // of the "mdat" box
    std::uint64_t fileSize = 0;   // of the whole video
};

// The plan, or none when the clips cannot be joined so: their tracks or
// sample descriptions differ, their pictures start at different points of
// their media, or a clip's sound cannot be fitted to its pictures (sound
// other than AAC-LC, whose frames' decoded length is known, or Opus whose
// packets all last one length, as its tables state them; or silence
// needed that the program cannot make for it: it makes silent AAC frames).
// `shareBlock` is the block size at which the video can share the clips'
// blocks (0: it cannot): each clip's data then starts at a multiple of it
// in the video, as it does in the clip, from the block that holds its first
// sample; otherwise only the clip's samples are copied, one after the other.
//
// Each clip's pictures follow the pictures of the clips before it. Its
// sound is laid in whole frames, each lasting what it decodes to, so that
// the first sound its edit shows plays within half a frame of its first
// picture, as in the clip (FitSoundToPictures): its priming frames (which
// the clip hides by its edit) take the place of the clip before's last
// frames, frames that run past the pictures are dropped, and silent frames
// fill where a clip's sound ends early. The video's edits are the first
// clip's, the sound's ending where the last clip's edit ends it.
std::optional<JoinPlan> PlanJoin(std::span<const ClipTables> clips, std::uint64_t shareBlock);

} // namespace orvalen
