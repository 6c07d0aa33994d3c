#pragma once
// The check that Run makes of every clip before it writes anything: a clip
// that is missing, empty, unreadable or cut short would make ffmpeg stop at
// it and silently drop the rest of its run, so such clips are left out and
// the user is told which.
#include "StreamFormat.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

enum class ClipCondition {
    Intact,     // every box on the way to each track's sample description was read
    Missing,    // no file of that name, or a folder
    Empty,      // size 0
    Unreadable, // cannot be opened (or read) for reading
    Damaged,    // its top-level MP4 boxes do not tile the file, none is "moov", or
                // the "moov" box does not lead to a sample description of each track
};

struct ClipCheckResult {
    ClipCondition condition;
    StreamFormat format; // of an intact clip; no tracks otherwise

    friend bool operator==(const ClipCheckResult&, const ClipCheckResult&) = default;
};

// Opens the clip (a path with backslashes, as the list holds it) and reads
// its box headers and, in its "moov" box, the few boxes on the way to each
// track's sample description: two reads for a clip as cameras and ffmpeg
// write them, nothing decoded. Raises nothing.
ClipCheckResult CheckClip(const std::u16string& path);

// A clip of the list, as the search found it. Its check result is kept
// beside it, in list order, once Run has checked it.
struct CollectedClip {
    std::u16string path;
};

// A clip that the check found cannot be merged, and why.
struct LeftOutClip {
    std::u16string path;
    ClipCondition condition;
};

} // namespace orvalen
