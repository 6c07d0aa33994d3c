#pragma once
// The bytes of a rebuilt clip: the kept data in a new "mdat" box and a new
// "moov" box that indexes it, from the reference's boxes.
#include "BoxWriter.h"
#include "ClipRebuild.h"

#include <string_view>

namespace orvalen {

// Writes the rebuilt clip to `sink` as RebuiltClipBytes lays it out. The
// kept frames and sound reach the sink as pieces of `cutClip` itself, not
// copied, and no whole clip is built in memory.
void WriteRebuiltClip(const RebuildPlan& plan, std::string_view cutClip, const ByteSink& sink);

} // namespace orvalen
