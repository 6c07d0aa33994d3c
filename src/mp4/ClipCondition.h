#pragma once
// What a reading of a clip's boxes found: whether the file holds a clip
// that can be merged, the format of its streams and how long it is. The
// readers of the MP4 room answer with these; the check before Run
// (CheckClip, src/collect) is their first user.
#include "StreamFormat.h"

#include <chrono>
#include <cstdint>

namespace orvalen {

enum class ClipCondition {
    Intact,     // every box on the way to each track's sample description was read
    CutShort,   // a "moov" box as an intact clip has, then an "mdat" box that runs past the
                // end of the file with the data of some of the video's samples: a camera
                // that writes its index first lost power while it wrote the rest. ffmpeg
                // joins the samples it holds, when told to drop the one cut in two. Or a
                // fragmented clip ("moov" with "mvex") that the file ends inside a fragment
                // of, or whose fragments list samples past its end: it is joined with the
                // samples wholly inside the file, as a copy that ends at the last of them
    Missing,    // no file of that name, or a folder
    Empty,      // size 0
    Unreadable, // cannot be opened (or read) for reading
    Damaged,    // its top-level MP4 boxes do not tile the file, none is "moov", or
                // the "moov" box does not lead to a sample description of each track;
                // or, cut short, its sample tables disagree or it keeps no video
    // Its path holds a line break (a POSIX name may): a concat list has one
    // entry a line, so no list can name it.
    LineBreakInName,
    // A link that leads out of the folder searched: not read, since a link
    // planted there could name any file the program may read.
    LinkOutOfFolder,
};

// How long a clip is and how much of it the file holds, in the time scale
// of the track measured: the first video track, or the longest track of a
// clip without video.
struct ClipLength {
    std::uint32_t timeScale = 0;  // ticks a second, from the track's "mdhd" box
    std::uint64_t keptTicks = 0;  // the samples whose bytes lie wholly inside the file
    std::uint64_t wholeTicks = 0; // every sample that the track's tables list

    std::chrono::duration<double> Kept() const { return Seconds(keptTicks); }
    std::chrono::duration<double> Whole() const { return Seconds(wholeTicks); }

    friend bool operator==(const ClipLength&, const ClipLength&) = default;

private:
    std::chrono::duration<double> Seconds(std::uint64_t ticks) const {
        return std::chrono::duration<double>(timeScale == 0 ? 0.0 : static_cast<double>(ticks) / timeScale);
    }
};

struct ClipCheckResult {
    ClipCondition condition;
    StreamFormat format; // of an intact or a cut-short clip; no tracks otherwise
    // Of a cut-short clip, from its sample tables; of an intact clip, kept
    // and whole alike, from the "mdhd" box of the track measured (zero when
    // that box states none); of a fragmented clip, from the samples its
    // "moof" boxes list (whole: all of them; kept: those wholly inside the
    // file); all zero otherwise.
    ClipLength length{};
    // The file's size in bytes, for what the videos will take on the
    // target; 0 when the file could not be opened and sized.
    std::uint64_t size = 0;
    // Of a clip whose samples are in fragments ("moof" boxes): a clip cut
    // short of that form is given to ffmpeg as a copy that ends at its last
    // whole sample (WholeSamplesCopy).
    bool fragmented = false;

    friend bool operator==(const ClipCheckResult&, const ClipCheckResult&) = default;
};

} // namespace orvalen
