#pragma once
// What a clip that the program joins itself holds, as the moves count it
// (MediaCounts), from the tables its video is written from: counted
// without reading the clip again.
#include "ClipTables.h"
#include "MediaCounts.h"

namespace orvalen {

// Every sample a join's tables list lies in the file (ClipTablesOf refuses
// any other clip, and keeps of a clip cut short each track's samples up to
// the first it does not hold whole), so each track keeps them all; its durations are those
// of its "stts" runs, and the start its one edit skips is where that edit
// starts in the media.
MediaCounts MediaCountsOf(const ClipTables& clip);

} // namespace orvalen
