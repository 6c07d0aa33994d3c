#pragma once
// The fields of the MP4 boxes that the readers of a clip look into, each
// box read here and nowhere else: the check, the reader of the stream
// format, the readers of sample tables and fragments, and the recovery all
// take a box's fields from these.
#include "BoxFields.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen {

// "mdhd": the track's time scale and the duration it states, 32 bits wide
// in version 0 and 64 bits in version 1.
struct MediaHeader {
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
    bool durationKnown = false; // a duration of all ones states none
};
MediaHeader ReadMediaHeader(BoxFields& fields);

// "mvhd": the movie's time scale and duration, laid out as "mdhd" states
// a track's.
MediaHeader ReadMovieHeader(BoxFields& fields);

// "mehd": the duration of the whole fragmented movie, in the time scale of
// "mvhd", as the writer states it before the fragments.
std::uint64_t ReadMovieExtendsDuration(BoxFields& fields);

// "tkhd": the track's id.
std::uint32_t ReadTrackId(BoxFields& fields);

// "elst": the edits of a track's edit list, in order; none for a version
// this reader does not know.
struct Edit {
    std::uint64_t duration = 0;             // in the movie's time scale
    std::optional<std::uint64_t> mediaTime; // where in the media it starts; none for an empty edit
    std::uint32_t rate = 0;                 // 16.16 fixed point: 0x10000 plays the media at its own rate
};
std::vector<Edit> ReadEditList(BoxFields& fields);

// "hdlr": the handler type ("vide", "soun", ...).
FourCC ReadHandlerType(BoxFields& fields);

// What a sample of a fragment is when neither its run nor its fragment's
// header says: from "trex", or a "tfhd" that states them.
struct SampleDefaults {
    std::uint32_t duration = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};

// "trex": the defaults of one track's fragments.
struct TrackExtends {
    std::uint32_t trackId = 0;
    SampleDefaults defaults;
};
TrackExtends ReadTrackExtends(BoxFields& fields);

// "tfhd": the track a fragment's samples belong to, where their data is
// counted from, and the defaults it states (DefaultsOf gives the others
// from the track's "trex").
struct FragmentHeader {
    std::uint32_t trackId = 0;
    std::optional<std::uint64_t> baseDataOffset;
    bool defaultBaseIsMoof = false;
    std::optional<std::uint32_t> defaultDuration;
    std::optional<std::uint32_t> defaultSize;
};
FragmentHeader ReadFragmentHeader(BoxFields& fields);

// The defaults of a fragment's samples: the header's, else the track's.
SampleDefaults DefaultsOf(const FragmentHeader& header, const SampleDefaults& track);

// "tfdt": the decoding time of a fragment's first sample.
std::uint64_t ReadDecodeTime(BoxFields& fields);

// "trun", up to its samples: how many, and where their data starts from
// the base (none: where the run before ended). Then each sample in turn by
// ReadRunSample.
struct RunHeader {
    std::uint32_t flags = 0;
    std::uint32_t sampleCount = 0;
    std::optional<std::int32_t> dataOffset;
    std::size_t sampleFieldsSize = 0; // the bytes each sample's entry takes
};
RunHeader ReadRunHeader(BoxFields& fields);

struct RunSample {
    std::uint32_t duration = 0;
    std::uint32_t size = 0;
};
RunSample ReadRunSample(BoxFields& fields, const RunHeader& run, const SampleDefaults& defaults);

} // namespace orvalen
