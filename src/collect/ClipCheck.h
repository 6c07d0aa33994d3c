#pragma once
// The check that Run makes of every clip before it writes anything: a clip
// that is missing, empty, unreadable or damaged would make ffmpeg stop at
// it and silently drop the rest of its run, so such clips are left out and
// the user is told which. A clip whose index is whole but whose data ends
// early is merged for what it holds, and the user is told how much.
#include "ClipCondition.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// Opens the clip (a path with backslashes, as the list holds it) and reads
// its box headers and, in its "moov" box, the few boxes on the way to each
// track's sample description and its media header ("mdhd", with the
// track's length): two reads for a clip as cameras and ffmpeg
// write them, nothing decoded; of a fragmented clip also every "moof" box,
// one read each. Only a clip cut short also has its sample
// tables read, to say how much of it is kept. Raises nothing.
ClipCheckResult CheckClip(const std::u16string& path);

// A clip of the list, as the search found it. Its check result is kept
// beside it, in list order, once Run has checked it.
struct CollectedClip {
    std::u16string path;
    // A link that leads out of the folder searched (a search that keeps
    // only the links inside it): left out unread.
    bool linkOut = false;
};

// A clip that the check found cannot be merged, and why.
struct LeftOutClip {
    std::u16string path;
    ClipCondition condition;
};

// A clip that is merged although the check found it cut short, and how
// much of it is kept.
struct CutShortClip {
    std::u16string path;
    ClipLength length;
};

// A damaged clip, cut by a power loss before its index was written, that is
// merged as rebuilt from a neighbouring clip of its camera, and how much of
// it is kept: its picture against the neighbour's length.
struct RebuiltCutClip {
    std::u16string path;
    ClipLength length;
    bool soundSilent = false;            // some of its sound could not be recovered and is silence
    std::uint32_t soundWholeSeconds = 0; // when it is: the seconds of sound kept before the silence
};

} // namespace orvalen
