#pragma once
// What a clip cut by a power loss still holds: the whole frames behind its
// "mdat" box's header and the sound chunks between them, read with what an
// intact clip of the same camera tells. Reads and decides; writes nothing.
#include "NalScanner.h"
#include "RecoveryReference.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvalen {

struct RecoveredSound {
    std::uint64_t offset = 0; // in the cut clip
    std::uint64_t size = 0;
    std::uint32_t samples = 0;
    // AAC: the size of each frame, in order; empty for fixed-size samples.
    std::vector<std::uint32_t> frameSizes;
};

struct RecoveryPlan {
    std::uint64_t dataOffset = 0;      // where the "mdat" box's contents start
    std::uint64_t dataEnd = 0;         // the end of what the file holds of them
    std::vector<FoundPicture> frames;  // offsets in the cut clip, in decoding order
    std::vector<RecoveredSound> sound; // whole fixed-size sound chunks or whole AAC frames, in order
    std::uint64_t keptTicks = 0;       // frames x the reference's frame duration
    ScanStop stop = ScanStop::EndOfData;
    std::uint64_t stopOffset = 0; // where the frames and sound found end
    // The reference's layout ended before the data did.
    bool layoutEnded = false;
};

// The plan for a clip with no "moov" box whose "mdat" box has a size of 0,
// runs past the end of the file or ends it, or none: when the clip is no
// such clip, or no whole frame is found (the data does not begin with a
// key frame of the reference's coding). With sound the chunks follow the
// reference's layout: a fixed-size sound chunk is kept; an AAC chunk is
// read frame by frame (AacFrameReader) and kept when its frames end
// exactly where the next picture chunk's pictures begin
// (ScanStop::NoPictureAfterSound when they nowhere do), and the whole
// frames of an AAC chunk that the data's end cuts are kept; the bytes
// where neither the expected sound chunk nor a picture fits end the plan
// there.
std::optional<RecoveryPlan> PlanRecovery(const RecoveryReference& reference, std::string_view cutClip);

} // namespace orvalen
