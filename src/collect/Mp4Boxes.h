#pragma once
// The walk over a clip's top-level MP4 boxes, over any reader, so that it
// runs the same on files of every host and on bytes in memory.
#include "ClipCheck.h"

#include <cstdint>
#include <functional>
#include <span>

namespace orvalen {

// Fills the whole buffer with the bytes at the offset; false when it cannot
// (a read error, or the file got shorter meanwhile). The walk only asks for
// bytes inside the file size it was given.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> buffer)>;

// Sound when the boxes tile the file of `fileSize` bytes: from offset 0 each
// box header is a 32-bit big-endian size and a 4-character type, size 1
// meaning that a 64-bit size follows the type, size 0 that the box runs to
// the end of the file; each box is at least as long as its header and ends
// within the file, the last one ends exactly at the file's end, and one of
// them is "moov". Damaged otherwise; Unreadable when a read fails.
// Reads box headers only.
ClipCondition WalkTopLevelBoxes(std::uint64_t fileSize, const ReadAt& readAt);

} // namespace orvalen
