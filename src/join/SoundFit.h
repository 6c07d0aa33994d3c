#pragma once
// The sound of clips joined one after the other, kept in step with their
// pictures by whole frames. Every frame of the joined sound lasts what it
// decodes to, so a player that plays decoded sound sample after sample
// hears it where the timestamps put it; the clips' own edits, which hide
// part of a frame, cannot be carried across a boundary by shortening
// frames without the decoded sound outgrowing the track. Pure: counts in,
// counts out, whatever the codec (AAC, or sound converted to it).
#include <cstdint>
#include <span>
#include <vector>

namespace orvalen {

// One clip's sound, in ticks of the joined sound's media (the sound's time
// scale, from where the first clip's sound starts).
struct ClipSound {
    std::uint64_t frames = 0;      // its frames, each one frame duration long
    std::uint64_t shownFrame = 0;  // the frame that holds the first sample its edit shows
    std::uint64_t shownOffset = 0; // how far into that frame the edit starts
    // Where its pictures show, from its first to the end of its last.
    std::uint64_t pictureStart = 0;
    std::uint64_t pictureEnd = 0;
};

// What the joined sound holds of one clip: `silentBefore` silent frames,
// then the clip's frames [first, last); those before `first` and from
// `last` on are dropped.
struct FittedClip {
    std::uint64_t silentBefore = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool operator==(const FittedClip&) const = default;
};

struct FittedSound {
    std::vector<FittedClip> clips;
    std::uint64_t frames = 0;        // of the joined sound, silent ones among them
    std::uint32_t frameDuration = 0; // of every one of them
};

// Lays each clip's frames at whole frames so that the first sample its
// edit shows plays within half a frame of its first picture, as in the
// clip. Each clip keeps the frames before that one (the encoder's priming,
// which its edit hides) at their full length in place of the last frames
// of the clip before: they set the decoder up for the clip's first shown
// frame, which then decodes as in the clip itself. Frames of a clip that
// would run into the next clip's (or, for the last clip, more than half a
// frame past its pictures) are dropped; where a clip's sound ends before
// the next one's begins, silent frames fill the gap. So no kept frame is
// ever more than half a frame from where its clip plays it against its
// pictures.
FittedSound FitSoundToPictures(std::span<const ClipSound> clips, std::uint32_t frameDuration);

} // namespace orvalen
