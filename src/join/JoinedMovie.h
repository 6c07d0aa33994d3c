#pragma once
// The "moov" box of a joined video, written from the clips' tables and what
// the plan decided in pieces, so that the tables of a day of clips are never
// held a second time as bytes. The box's size comes from the same code that
// writes it: the planner counts it (CountJoinedMovie), and the writer writes
// by that count.
#include "BoxWriter.h"
#include "ClipTables.h"
#include "SoundFit.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// One clip's data in the video: `length` bytes from `sourceOffset` of the
// clip, at `targetOffset` of the video.
// Before it, at `silenceOffset`, the silent frames put in before its
// sound, one after the other. After it, at `soundTargetOffset`, the
// `soundLength` bytes from `soundSourceOffset` of the clip's encoded sound,
// when it has one.
struct ClipPlacement {
    std::uint64_t sourceOffset = 0;
    std::uint64_t length = 0;
    std::uint64_t targetOffset = 0;
    std::uint64_t silenceOffset = 0;
    std::uint64_t silentFrames = 0;
    std::uint64_t soundSourceOffset = 0;
    std::uint64_t soundLength = 0;
    std::uint64_t soundTargetOffset = 0;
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

// What the joined "moov" box holds besides the clips' own tables.
struct JoinedMovie {
    std::vector<ClipPlacement> clips;
    std::vector<JoinedTrack> tracks; // in the order of the first clip's tracks
    std::uint64_t movieDuration = 0; // in the movie's time scale
    bool largeOffsets = false;       // "co64" rather than "stco"
    std::string silentFrame;         // the bytes of each silent sound frame
    // The box's sizes as CountJoinedMovie counts them for these tracks and
    // offsets, which do not depend on where the clips lie.
    BoxSizes movieBoxes;
};

// Takes the box's bytes in order, in pieces of up to about 1 MiB.
using MovieSink = ByteSink;

// The tables of clip `clip` whole, with the entries per sample that
// `clips` may have shed (ShedSampleEntries); asked for clip after clip,
// once for each table that needs them.
using WholeTables = std::function<const ClipTables&(std::size_t clip)>;

// The box's sizes: the writing below, counted. Needs no entry that
// ShedSampleEntries sheds.
BoxSizes CountJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie);

// Writes the box by `movie.movieBoxes`; gives its size.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const WholeTables& whole,
                               const MovieSink& sink);

// The same from clips that hold their tables whole.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const MovieSink& sink);

} // namespace orvalen
