#pragma once
// The plan of a video joined from clips by the program itself: where each
// clip's data goes in the video's one "mdat" box, and how each track's
// samples are timed across the clips, so that one "moov" box at the front
// indexes every sample of every clip where it now lies. Pure: the clips'
// tables come in, the plan goes out, and the "moov" box is written from
// both (JoinedMovie).
#include "ClipTables.h"
#include "SoundFit.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

// One clip's data in the video: `length` bytes from `sourceOffset` of the
// clip, at `targetOffset` of the video.
// Before it, at `silenceOffset`, the silent frames put in before its
// sound, one after the other.
struct ClipPlacement {
    std::uint64_t sourceOffset = 0;
    std::uint64_t length = 0;
    std::uint64_t targetOffset = 0;
    std::uint64_t silenceOffset = 0;
    std::uint64_t silentFrames = 0;
};

struct JoinedTrack {
    // Each clip's "stts" runs as the video times them.
    std::vector<std::vector<TimeRun>> times;
    // The sound's: what it keeps of each clip's frames and the silent
    // frames before them. Empty: every sample of every clip.
    std::vector<FittedClip> kept;
    std::uint64_t mediaDuration = 0;     // in the track's time scale
    std::uint64_t presentedDuration = 0; // in the movie's time scale
};

struct JoinPlan {
    std::vector<ClipPlacement> clips;
    std::vector<JoinedTrack> tracks; // in the order of the first clip's tracks
    std::uint64_t movieDuration = 0; // in the movie's time scale
    bool largeOffsets = false;       // "co64" rather than "stco"
    std::uint64_t movieSize = 0;     // of the "moov" box
    std::uint64_t dataOffset = 0;    // of the "mdat" box
    std::uint64_t fileSize = 0;      // of the whole video
    std::string silentFrame;         // the bytes of each silent sound frame
};

// The plan, or none when the clips cannot be joined so: their tracks or
// sample descriptions differ, their pictures start at different points of
// their media, or a clip's sound cannot be fitted to its pictures (sound
// other than AAC-LC, whose frames' decoded length is known, or silence
// needed that the program cannot make for it).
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
