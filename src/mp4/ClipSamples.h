#pragma once
// Every sample of a clip's tracks, where it lies, how large it is and how
// long it lasts, read from the sample tables of its "moov" box or, for a
// fragmented clip, from its "moof" boxes: one answer for both forms, for
// whatever needs a clip's samples one by one (the length of a clip cut
// short, the tables of a written video).
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "StreamFormat.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvalen {

struct ClipSample {
    std::uint64_t offset = 0; // in the file
    std::uint32_t size = 0;
    std::uint32_t duration = 0; // in the track's time scale
    bool operator==(const ClipSample&) const = default;
};

struct TrackSamples {
    std::uint32_t trackId = 0; // of "tkhd"
    FourCC handler{};          // of "hdlr": "vide", "soun", ...
    std::uint32_t timeScale = 0;
    std::vector<ClipSample> samples; // in decoding order
    bool operator==(const TrackSamples&) const = default;
};

struct ClipSamplesRead {
    ClipCondition condition;          // Intact when every track's samples were read
    bool fragmented = false;          // read from "moof" boxes
    std::vector<TrackSamples> tracks; // in the order of the "moov" box
};

// The samples of every track of the clip whose `fileSize` bytes `readAt`
// reads: from the first "moov" box among the top-level boxes, its sample
// tables ("stts", "stsz", "stsc", "stco" or "co64"), or, when it has an
// "mvex" box, the "moof" boxes that follow it. The top-level boxes are
// walked as far as they lie whole in the file; samples may lie past its
// end, which their users judge. Damaged when there is no "moov" box or a
// box the samples are read from is missing or disagrees with itself;
// Unreadable when a read fails.
ClipSamplesRead ReadClipSamples(std::uint64_t fileSize, const ReadAt& readAt);

// The same from the bytes of a whole file held in memory.
ClipSamplesRead ReadClipSamples(std::string_view file);

} // namespace orvalen
