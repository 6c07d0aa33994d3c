#pragma once
// The walk over a clip's MP4 boxes, over any reader, so that it runs the
// same on files of every host and on bytes in memory.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "StreamFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalen {

// A box as its header states it: a 32-bit big-endian size and a
// 4-character type, size 1 meaning that a 64-bit size follows the type,
// size 0 that the box runs to the end of what holds it.
struct Box {
    FourCC type{};
    std::uint64_t offset = 0;
    std::uint64_t headerSize = 0;
    std::uint64_t size = 0;

    std::uint64_t ContentOffset() const { return offset + headerSize; }
    std::uint64_t End() const { return offset + size; }
};

// The unsigned number that `count` bytes (at most 8) spell most significant
// first, as MP4 boxes store their sizes and fields.
std::uint64_t ReadBigEndian(const unsigned char* bytes, int count);

struct BoxHeaderRead {
    ClipCondition condition; // Intact when the box was read
    Box box;
    // Damaged only because the box, whose header was read whole and is
    // sound, ends after `end`.
    bool pastEnd = false;
    // Damaged only because `end` comes inside the box's header.
    bool headerCut = false;

    // Whatever was there goes on past `end`: the box is torn, not spoilt.
    bool Torn() const { return pastEnd || headerCut; }
};

// The header of the box at `offset` inside what ends at `end` (the file, or
// the box that holds it). Damaged when the header does not fit before `end`,
// or the box is shorter than its header or ends after `end`; Unreadable when
// a read fails. `ahead` as for ClipBytes::Bytes.
BoxHeaderRead ReadBoxHeader(ClipBytes& bytes, std::uint64_t offset, std::uint64_t end, std::size_t ahead);

// The first child of `parent` of that type, walking the children before
// it; Damaged when there is none or a child before it does not fit. Each
// read takes a step of the walk inside a "moov" box (kMovieStep), but
// nothing from `readEnd` on, the end of that box.
BoxHeaderRead FindChild(ClipBytes& bytes, const Box& parent, const FourCC& type, std::uint64_t readEnd);

// The one walk over a box's children, in order: each header is read with
// up to `step` bytes ahead, but nothing from `readEnd` on (the end of the
// "moov" box, or of the box walked). Next gives each child whose header
// is sound and which fits in the parent; the walk stops at the parent's
// end (Condition Intact) or at the first child that is not so (Condition
// says why: Damaged, or Unreadable when a read fails).
class ChildBoxes {
public:
    ChildBoxes(ClipBytes& bytes, const Box& parent, std::uint64_t readEnd, std::uint64_t step = kMovieStep)
        : ChildBoxes(bytes, parent.ContentOffset(), parent.End(), readEnd, step) {}
    // The boxes that tile [from, end): a box's children after fields of
    // its own (a sample entry's boxes, "stsd"'s entries).
    ChildBoxes(ClipBytes& bytes, std::uint64_t from, std::uint64_t end, std::uint64_t readEnd,
               std::uint64_t step = kMovieStep)
        : bytes_(bytes), offset_(from), end_(end), readEnd_(readEnd), step_(step) {}

    bool Next(Box& child);

    ClipCondition Condition() const { return condition_; }
    // The header that stopped the walk, when one did.
    const BoxHeaderRead& Stopped() const { return stopped_; }

private:
    ClipBytes& bytes_;
    std::uint64_t offset_;
    std::uint64_t end_;
    std::uint64_t readEnd_;
    std::uint64_t step_;
    ClipCondition condition_ = ClipCondition::Intact;
    BoxHeaderRead stopped_{ClipCondition::Intact, {}};
};

struct TopLevelWalk {
    ClipCondition condition;
    Box movie; // the first "moov" box, when found
    bool foundMovie = false;
    Box fileType; // the first "ftyp" box, when found
    bool foundFileType = false;
    // Damaged only because a box after the first "moov" box is torn by the
    // end of the file (see BoxHeaderRead::Torn).
    bool tornAfterMovie = false;
    // The "moof" boxes after the first "moov" box that lie whole in the
    // file, in file order.
    std::vector<Box> fragments;
};

// Intact when the top-level boxes tile the file: from offset 0 each box ends
// within the file, the last one exactly at the file's end, and one of them
// is "moov". CutShort when they tile it up to an "mdat" box, after a "moov"
// box, whose header lies whole in the file and which runs past its end.
// Damaged otherwise; Unreadable when a read fails. Reads box headers only,
// up to the first that is not whole.
TopLevelWalk WalkTopLevelBoxes(ClipBytes& bytes);

// The whole check of a clip's bytes: the top-level walk, then the stream
// format from the first "moov" box. An intact clip's boxes tile the file and
// its "moov" box leads to a sample description for each of its tracks. A
// clip cut short has such a "moov" box, consistent sample tables in each
// track, and of the track measured (see ClipLength) samples that lie wholly
// in the file and last longer than 0 ticks; otherwise it is damaged.
// A fragmented clip (its "moov" box has "mvex") is read through its
// "moof" boxes (ReadFragments), and its length is that of the samples they
// list: intact when its boxes tile the file and every sample lies wholly
// inside it; cut short when the file ends inside a box after the "moov"
// box or a sample lies past its end, and the samples wholly inside the
// file, of the track measured, last longer than 0 ticks. A clip cut short
// is as long as its fragments tell, or as its "mehd" box states when that
// is longer.
ClipCheckResult CheckClipBoxes(std::uint64_t fileSize, const ReadAt& readAt);

} // namespace orvalen
