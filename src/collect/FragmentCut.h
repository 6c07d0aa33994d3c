#pragma once
// The copy of a fragmented clip cut short that ffmpeg is given instead of
// it: ffmpeg reads every sample that a "moof" box lists, also those the
// file no longer holds whole, and so would join the torn rest of the last
// fragment as a partial picture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

struct FragmentCutCopy {
    std::string bytes;
    // Of the track measured (the first "vide" track, else the longest), as
    // the check counts them kept.
    std::uint64_t keptTicks = 0;
};

// The clip up to the end of its last sample that lies wholly inside the
// file (or the end of its "moov" box), every "trun" box before that end
// counting only its samples wholly inside, and the top-level box that the
// end falls in (the torn "mdat") sized to end there. Samples that the
// movie's own sample tables list are left as they stand: cut among them,
// the copy is read as any clip cut short inside its "mdat" box is. None
// when the clip is not fragmented or its boxes cannot be read as the check
// reads them.
std::optional<FragmentCutCopy> WholeSamplesCopy(std::string_view clip);

} // namespace orvalen
