#pragma once
// What an MP4 file's own index says it holds, track by track: how many
// samples, how many of them lie wholly in the file, and how long those
// last. The console program reads it from a video it wrote and from the
// clips that went into it, to know that the video holds all of them
// before a clip leaves its folder.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "StreamFormat.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace orvalen {

struct TrackCounts {
    FourCC handler{};              // "vide", "soun", ...
    std::uint32_t timeScale = 0;   // ticks a second, from "mdhd"
    std::uint64_t samples = 0;     // as the tables list them
    std::uint64_t keptSamples = 0; // those whose bytes lie wholly in the file
    std::uint64_t keptTicks = 0;   // how long those last
    // The ticks of the track's start that its edit list skips (an AAC
    // encoder's priming samples): played by no one, and not repeated at
    // each clip of a joined video.
    std::uint64_t skippedTicks = 0;
    std::uint32_t longestSample = 0; // the largest duration of one sample, in ticks
    // The duration most of its samples have: an AAC frame's 1024, a G.711
    // sample's 1. A join gives the last sample of a clip whatever lasts to
    // the next clip's start, so the samples held are counted at this.
    std::uint32_t usualSample = 0;

    // How long the kept samples play at their usual duration.
    std::chrono::duration<double> Held() const;
    // The same without the start that the edit list skips.
    std::chrono::duration<double> HeldPlayed() const;
    std::chrono::duration<double> LongestSample() const;
};

struct MediaCounts {
    ClipCondition condition = ClipCondition::Damaged; // Intact or CutShort when the tracks were read
    std::vector<TrackCounts> tracks;

    // The first track of that handler; null when there is none.
    const TrackCounts* Track(const FourCC& handler) const;
};

inline constexpr FourCC kVideoHandler{'v', 'i', 'd', 'e'};
inline constexpr FourCC kSoundHandler{'s', 'o', 'u', 'n'};

// Reads the top-level boxes, then in the "moov" box each track's media
// header, handler and edit list; the samples of a plain file whose boxes
// tile it from its sample tables' headers, those of a clip cut short or
// fragmented one by one (ReadClipSamples). CutShort when a sample lies
// past the end of the file; Damaged when a track's boxes are missing or
// disagree; Unreadable when a read fails.
MediaCounts ReadMediaCounts(std::uint64_t fileSize, const ReadAt& readAt);

} // namespace orvalen
