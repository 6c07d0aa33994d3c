#pragma once
// The "moov" box of a joined video, written from the clips' tables and the
// plan in pieces, so that the tables of a day of clips are never held a
// second time as bytes.
#include "ClipTables.h"
#include "JoinPlan.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace orvalen {

// Takes the box's bytes in order, in pieces of up to about 1 MiB.
using MovieSink = std::function<void(std::string_view bytes)>;

// The tables of clip `clip` whole, with the entries per sample that
// `clips` may have shed (ShedSampleEntries); asked for clip after clip,
// once for each table that needs them.
using WholeTables = std::function<const ClipTables&(std::size_t clip)>;

// The size of the box, which depends on the plan's tracks and on whether
// its offsets are large, not on where the clips lie.
std::uint64_t JoinedMovieSize(std::span<const ClipTables> clips, const JoinPlan& plan);

// Writes the box; gives its size.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinPlan& plan, const WholeTables& whole,
                               const MovieSink& sink);

// The same from clips that hold their tables whole.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinPlan& plan, const MovieSink& sink);

} // namespace orvalen
