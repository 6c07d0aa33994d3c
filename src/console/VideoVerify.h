#pragma once
// Whether a video holds every clip that went into it, read from the
// video's own index and the clips' own: the same number of pictures (a
// clip cut short or rebuilt counting what it gives) and sound, within one
// frame, as long as theirs (a join that copies every frame, as ffmpeg's)
// or as long as a join that keeps it in step with the pictures makes it
// (the program's own: each clip but the last gives its pictures' length
// of sound, frames dropped where its sound runs on and silence put in
// where it ends early, and the last its own sound up to its pictures'
// end). Only then may its clips leave their folder.
#include "MediaCounts.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace orvalen {

// What the clips of one video hold together.
struct ClipsHeld {
    std::uint64_t pictures = 0;
    std::chrono::duration<double> sound{};
    bool someSound = false;
    // How long the pictures last, and the last clip's pictures and the
    // sound it plays.
    std::chrono::duration<double> pictureTime{};
    std::chrono::duration<double> lastPictures{};
    std::chrono::duration<double> lastSound{};
    // The first clip whose index could not be read: nothing can be said.
    std::u16string unreadClip;
};

// Adds one clip's counts; a clip that cannot be read is named.
void AddClip(ClipsHeld& held, const std::u16string& path, const MediaCounts& clip);

enum class VerifyFault {
    None,
    VideoUnread, // the video's index cannot be read
    ClipUnread,  // a clip's index cannot be read
    Pictures,    // another number of pictures
    Sound,       // sound shorter or longer than the clips' by more than a frame
};

struct VideoVerdict {
    VerifyFault fault = VerifyFault::None;
    std::uint64_t videoPictures = 0;
    std::uint64_t clipPictures = 0;
    std::chrono::duration<double> videoSound{};
    std::chrono::duration<double> clipSound{};
    std::u16string clip; // of ClipUnread

    bool Verified() const { return fault == VerifyFault::None; }
};

VideoVerdict VerifyVideo(const MediaCounts& video, const ClipsHeld& clips);

} // namespace orvalen
