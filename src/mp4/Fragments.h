#pragma once
// The reader of a fragmented clip: a "moov" box with "mvex" and no
// samples, then "moof" boxes, each telling of the samples of its fragment
// (in "mdat" boxes after it), as cameras write a clip so that a power loss
// costs at most its last fragment.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "ClipSamples.h"
#include "Mp4Boxes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvalen {

// Where a run of samples ("trun") states its count, and how many of its
// samples, from its first, lie wholly inside the file: what a copy that
// ends at the last whole sample writes there.
struct RunPlace {
    std::uint64_t countAt = 0;
    std::uint32_t sampleCount = 0;
    std::uint32_t samplesInside = 0;
};

struct FragmentsRead {
    ClipCondition condition; // Intact when every fragment named was read
    std::vector<TrackSamples> tracks;
    std::vector<RunPlace> runs;
    // The whole movie's duration as "mehd" states it, in the time scale of
    // "mvhd"; 0 when it states none.
    std::uint64_t statedDuration = 0;
    std::uint32_t movieTimeScale = 0;
};

// A "trak" box's track: its id ("tkhd"), handler type ("hdlr"), time
// scale ("mdhd") and the samples its sample tables list
// (ReadTrackTableSamples). Damaged when a box on the way is missing or too
// short; Unreadable when a read fails. `movieEnd` as for FindChild.
ClipCondition ReadMovieTrack(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd, TrackSamples& track);

// The samples of each track of `movie` (in its order: the track id of
// "tkhd", the handler type of "hdlr", the time scale of "mdhd"): those its
// sample tables list (ReadTrackTableSamples; most often none), then those
// of the "moof" boxes `fragments` (and the whole movie's duration, when
// "mehd" states it), which lie whole in the file, in file order: in
// each "traf" box the "tfhd" box (the track, the base data offset, or the
// "moof" box with default-base-is-moof, or where the data of the traf
// before ended; the defaults, else those of the track's "trex" in "mvex"),
// "tfdt", and every "trun" (count, data offset, each sample's duration and
// size, or the defaults). Damaged when a box is missing or too short for
// what it counts, a fragment names a track the movie has not, a data offset
// points before the file, or a track's durations overflow; Unreadable when
// a read fails. Where the samples lie is not judged: some may lie past the
// file's end.
FragmentsRead ReadFragments(ClipBytes& bytes, const Box& movie, std::span<const Box> fragments);

} // namespace orvalen
