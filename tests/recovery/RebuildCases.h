#pragma once
// What the rebuild's tests share: the pairs of codings that
// clips/make-clips.sh made, a clip cut as a power loss leaves it, and the
// samples a clip's own tables list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// The finished clip "<name>.mp4", its reference "<name>-ref.mp4" and the
// clip of a killed writer "<name>-killed.mp4".
struct CodingPair {
    const char* name;
    const char* videoCodec; // as ffprobe names them
    const char* soundCodec; // "" without sound
    bool bFrames = false;   // its pictures are shown in another order than decoded
};

const std::vector<CodingPair>& CodingPairs();

struct TableSample {
    std::uint64_t offset;
    std::uint64_t size;
};

// The samples that the first track with that handler lists in its "stsz",
// "stsc" and "stco" (or "co64") boxes, in decoding order; empty without
// such a track.
std::vector<TableSample> TrackSamples(std::string_view clip, std::string_view handler);

// Where the first "mdat" box starts and ends.
struct DataBox {
    std::uint64_t offset;
    std::uint64_t end;
};
DataBox FirstDataBox(std::string_view clip);

// The clip up to `cut`, with its "mdat" box's size at 0.
std::string CutAt(std::string_view clip, std::uint64_t cut);

// The samples of `samples` whose bytes lie wholly before `cut`.
std::size_t WholeBefore(const std::vector<TableSample>& samples, std::uint64_t cut);

// The chunks of the first track with that handler, each as one stretch of
// bytes: fixed-size sound has a sample a byte, too many to list one by one.
std::vector<TableSample> TrackChunks(std::string_view clip, std::string_view handler);

// The presentation time of each picture of the clip's video track, in
// decoding order, in its time scale: its decoding time from "stts", plus
// its "ctts" offset, less the media time of its edit list's one edit.
std::vector<std::int64_t> PresentationTimes(std::string_view clip);

} // namespace orvalen
