#pragma once
// The reader of a clip's length from the sample tables in its "moov" box:
// how long each track is and how much of it lies in the file. Only a clip
// cut short is read this far.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "Mp4Boxes.h"
#include "StreamFormat.h"

namespace orvalen {

struct ClipLengthRead {
    ClipCondition condition; // Intact when the tables of every track were read
    ClipLength length;
};

// For each "trak" box of `movie`, in order (the tracks of `format`, which
// the reader of the stream format found there): the time scale of its
// "mdhd" box, and in its "stbl" box the durations of its samples ("stts"),
// their sizes ("stsz"), how many samples each chunk holds ("stsc") and
// where each chunk starts ("stco", or "co64"), as ReadSampleTables
// (SampleTableReader, which the recovery shares) reads them. A sample is
// kept when its bytes lie wholly inside the file. The length is that of
// the first "vide" track, or of the longest track when there is none. Damaged when a box is
// missing or too short for the entries it counts, the tables disagree on
// the number of samples, the chunks hold fewer samples than the sizes
// list, the chunks of "stsc" do not start at 1 and rise, a chunk holds no
// sample, a duration overflows, or a time scale is 0; Unreadable when a
// read fails.
ClipLengthRead ReadClipLength(ClipBytes& bytes, const ReadAt& readAt, const Box& movie, const StreamFormat& format);

} // namespace orvalen
