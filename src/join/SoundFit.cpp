#include "SoundFit.h"

#include <algorithm>

namespace orvalen {
namespace {

// `ticks` in whole frames, rounded to the nearest (halves up); negative
// ticks give negative frames.
std::int64_t NearestFrame(std::int64_t ticks, std::int64_t frame) {
    const std::int64_t shifted = ticks + frame / 2;
    return shifted >= 0 ? shifted / frame : -((-shifted + frame - 1) / frame);
}

// The joined frame at which the clip's frame 0 goes: its shown sample then
// lands within half a frame of its first picture.
std::int64_t StartOf(const ClipSound& clip, std::int64_t frame) {
    const std::int64_t shown = NearestFrame(static_cast<std::int64_t>(clip.pictureStart) -
                                                static_cast<std::int64_t>(clip.shownOffset),
                                            frame);
    return shown - static_cast<std::int64_t>(clip.shownFrame);
}

} // namespace

FittedSound FitSoundToPictures(std::span<const ClipSound> clips, std::uint32_t frameDuration) {
    FittedSound fitted;
    fitted.frameDuration = frameDuration;
    const auto frame = static_cast<std::int64_t>(frameDuration);
    std::int64_t cursor = 0; // joined frames laid so far
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const ClipSound& clip = clips[c];
        const auto frames = static_cast<std::int64_t>(clip.frames);
        const std::int64_t start = StartOf(clip, frame);
        FittedClip kept;
        if (start > cursor) {
            kept.silentBefore = static_cast<std::uint64_t>(start - cursor);
            cursor = start;
        }
        // Frames that would lie under what is laid already go.
        const std::int64_t first = std::min(cursor - start, frames);
        // The next clip's frames, its priming among them, take the place of
        // this one's from where they start; the last clip's sound ends
        // with its pictures, to the nearest frame.
        const std::int64_t limit = c + 1 < clips.size()
                                       ? StartOf(clips[c + 1], frame)
                                       : NearestFrame(static_cast<std::int64_t>(clip.pictureEnd), frame);
        const std::int64_t last = std::clamp(limit - start, first, frames);
        kept.first = static_cast<std::uint64_t>(first);
        kept.last = static_cast<std::uint64_t>(last);
        cursor = start + last;
        fitted.clips.push_back(kept);
    }
    fitted.frames = static_cast<std::uint64_t>(cursor);
    return fitted;
}

} // namespace orvalen
