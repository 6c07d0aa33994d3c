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

// Writes the box and gives its size, which depends on the plan's tracks
// and on whether its offsets are large, not on where the clips lie.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinPlan& plan, const MovieSink& sink);

} // namespace orvalen
