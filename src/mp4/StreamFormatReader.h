#pragma once
// The reader of a clip's stream format from its "moov" box: box headers
// and the few boxes on the way to each track's sample descriptions, nothing
// decoded.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "Mp4Boxes.h"

namespace orvalen {

// For each "trak" box of `movie`, in order: the handler type of its "hdlr"
// box (trak/mdia/hdlr) and the first entry of its "stsd" box
// (trak/mdia/minf/stbl/stsd): its type, and for a "vide" track the width
// and height (and of H.265, "hvc1" or "hev1", the hash of the parameter
// sets of its "hvcC" box), for a "soun" track the channel count and sample
// rate that the entry states; and the time scale and duration of its "mdhd" box
// (trak/mdia/mdhd), of which the result's length is that of the first
// "vide" track, or of the longest track when there is none; and whether the
// movie has an "mvex" box, its samples then being in fragments (the
// result's `fragmented`). Intact with that
// format and length; Damaged when a box on the way is
// missing or does not fit in what holds it, an "stsd" box has no entry, an
// entry is too short for its fields, or the movie has no track at all;
// Unreadable when a read fails.
ClipCheckResult ReadStreamFormat(ClipBytes& bytes, const Box& movie);

} // namespace orvalen
