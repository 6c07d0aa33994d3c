/*
 * Reads the samples of a movie that has an "mvex" box. ReadFragments takes each track through
 * ReadMovieTrack, then the defaults from "mvex", and then hands the "moof" boxes one at a time to
 * FragmentReader, which appends to the same tracks' sample lists. The lists movieTracks and
 * read.tracks share one index and must stay in step. A condition other than Intact stops the walk
 * it arises in, travels up through EachChild and makes ReadFragments answer without samples.
 */
#include "Fragments.h"

#include "BoxFields.h"
#include "Mp4Fields.h"
#include "SampleTableReader.h"

#include <algorithm>
#include <limits>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kTrackHeader{'t', 'k', 'h', 'd'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};
constexpr FourCC kHandler{'h', 'd', 'l', 'r'};
constexpr FourCC kMovieExtends{'m', 'v', 'e', 'x'};
constexpr FourCC kTrackExtends{'t', 'r', 'e', 'x'};
constexpr FourCC kMovieHeader{'m', 'v', 'h', 'd'};
constexpr FourCC kMovieExtendsHeader{'m', 'e', 'h', 'd'};
constexpr FourCC kTrackFragment{'t', 'r', 'a', 'f'};
constexpr FourCC kFragmentHeader{'t', 'f', 'h', 'd'};
constexpr FourCC kDecodeTime{'t', 'f', 'd', 't'};
constexpr FourCC kTrackRun{'t', 'r', 'u', 'n'};

// A "moof" box of ffmpeg or a camera takes a few hundred bytes to a few
// kilobytes; one read takes it whole when it is no larger than this.
constexpr std::uint64_t kFragmentStep = 64 * 1024;

struct MovieTrack {
    std::uint32_t trackId = 0;
    SampleDefaults defaults;
};

// The children of `parent`, one after the other, each header read with
// the bytes up to `readEnd` (at most a step) ahead.
template <class Visit>
ClipCondition EachChild(ClipBytes& bytes, const Box& parent, std::uint64_t readEnd, std::uint64_t step, Visit visit) {
    ChildBoxes children(bytes, parent, readEnd, step);
    for (Box child; children.Next(child);)
        if (const ClipCondition visited = visit(child); visited != ClipCondition::Intact) return visited;
    // The loop ends both when the children run out and when a header cannot be read; only the
    // condition tells which.
    return children.Condition();
}

// Tests the room left before it adds, since an unsigned sum would wrap round to a small offset
// unnoticed. On false the sum is unchanged.
bool Add(std::uint64_t& sum, std::uint64_t value) {
    if (sum > std::numeric_limits<std::uint64_t>::max() - value) return false;
    sum += value;
    return true;
}

// Takes one "moof" box per call of Fragment and keeps between the "traf" boxes of that box where
// the last data ended. It holds references, so movieTracks and read must outlive it, and
// read.tracks must have a list for each entry of movieTracks before the first call.
class FragmentReader {
public:
    FragmentReader(ClipBytes& bytes, std::vector<MovieTrack>& movieTracks, FragmentsRead& read)
        : bytes_(bytes), movieTracks_(movieTracks), read_(read) {}

    ClipCondition Fragment(const Box& moof) {
        moof_ = moof;
        // The end of the last data carries over only between "traf" boxes of one "moof" box, so
        // the first of each must not use the previousEnd_ left by the fragment before.
        firstTraf_ = true;
        return EachChild(bytes_, moof, moof.End(), kFragmentStep, [this](const Box& box) {
            return box.type == kTrackFragment ? TrackFragment(box) : ClipCondition::Intact;
        });
    }

private:
    ClipCondition TrackFragment(const Box& traf) {
        Box header{};
        bool found = false;
        // A walk of its own for "tfhd": the runs need its track, defaults and base, wherever it
        // stands among the children. Of several, the first counts.
        ClipCondition condition = EachChild(bytes_, traf, moof_.End(), kFragmentStep, [&](const Box& box) {
            if (box.type == kFragmentHeader && !found) {
                header = box;
                found = true;
            }
            return ClipCondition::Intact;
        });
        if (condition != ClipCondition::Intact) return condition;
        if (!found) return ClipCondition::Damaged;
        BoxFields fields(bytes_, header);
        const FragmentHeader fragment = ReadFragmentHeader(fields);
        if (fields.Condition() != ClipCondition::Intact) return fields.Condition();
        const auto track = std::find_if(movieTracks_.begin(), movieTracks_.end(),
                                        [&](const MovieTrack& t) { return t.trackId == fragment.trackId; });
        if (track == movieTracks_.end()) return ClipCondition::Damaged;
        TrackSamples& samples = read_.tracks[static_cast<std::size_t>(track - movieTracks_.begin())];
        const SampleDefaults defaults = DefaultsOf(fragment, track->defaults);

        // Where this fragment's data is counted from.
        std::uint64_t base = 0;
        // Say the "moof" box lies at 5000 and the data of its first "traf" box ends at 9000: a
        // second "traf" box without an offset counts from 9000, or from 5000 when it has the
        // default-base-is-moof flag.
        if (fragment.baseDataOffset) {
            base = *fragment.baseDataOffset;
        } else if (fragment.defaultBaseIsMoof || firstTraf_) {
            base = moof_.offset;
        } else {
            base = previousEnd_;
        }
        firstTraf_ = false;
        // Starting at the base places a first run without an offset there, and lets a "traf" box
        // without runs pass its base on as previousEnd_.
        std::uint64_t runEnd = base;
        condition = EachChild(bytes_, traf, moof_.End(), kFragmentStep, [&](const Box& box) {
            // The decode time itself is not kept; it is read so that a box too short for it fails
            // the clip.
            if (box.type == kDecodeTime) {
                BoxFields time(bytes_, box);
                ReadDecodeTime(time);
                return time.Condition();
            }
            if (box.type != kTrackRun) return ClipCondition::Intact;
            BoxFields run(bytes_, box);
            const RunHeader header = ReadRunHeader(run);
            if (run.Condition() != ClipCondition::Intact) return run.Condition();
            std::uint64_t at = runEnd;
            // A run's offset counts from the base, not from the run before. With base 5000 and
            // offset 600 the run starts at 5600, and after samples of 100 and 50 bytes a next run
            // without an offset starts at 5750.
            if (header.dataOffset) {
                const std::int64_t offset = *header.dataOffset;
                // Guards the unsigned subtraction below: base 100 with offset -200 would wrap to a
                // place near the top of the range.
                if (offset < 0 && base < static_cast<std::uint64_t>(-offset)) return ClipCondition::Damaged;
                at =
                    offset < 0 ? base - static_cast<std::uint64_t>(-offset) : base + static_cast<std::uint64_t>(offset);
            }
            RunPlace place{box.ContentOffset() + 4, header.sampleCount, 0};
            bool inside = true;
            for (std::uint32_t i = 0; i < header.sampleCount; ++i) {
                const RunSample sample = ReadRunSample(run, header, defaults);
                const std::uint64_t start = at;
                if (!Add(at, sample.size)) return ClipCondition::Damaged;
                samples.samples.push_back({start, sample.size, sample.duration});
                // The ends only grow, so this counts samples from the first on. In a file of 1000
                // bytes, a run at 700 with sizes 200, 150 and 40 ends them at 900, 1050 and 1090,
                // and samplesInside is 1.
                inside = inside && at <= bytes_.FileSize();
                if (inside) ++place.samplesInside;
            }
            // Failed reads in the loop show up here. The samples already pushed need no undoing,
            // since ReadFragments drops the whole result.
            if (run.Condition() != ClipCondition::Intact) return run.Condition();
            read_.runs.push_back(place);
            runEnd = at;
            return ClipCondition::Intact;
        });
        previousEnd_ = runEnd;
        return condition;
    }

    ClipBytes& bytes_;
    std::vector<MovieTrack>& movieTracks_;
    FragmentsRead& read_;
    Box moof_{};
    bool firstTraf_ = true;
    std::uint64_t previousEnd_ = 0;
};

} // namespace

// Looks each box up by type, so their order inside "trak" and "mdia" does not matter. After a
// failure `track` may be partly filled, so callers must not use it unless the answer is Intact.
ClipCondition ReadMovieTrack(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd, TrackSamples& track) {
    const BoxHeaderRead header = FindChild(bytes, trak, kTrackHeader, movieEnd);
    if (header.condition != ClipCondition::Intact) return header.condition;
    BoxFields idFields(bytes, header.box);
    track.trackId = ReadTrackId(idFields);
    if (idFields.Condition() != ClipCondition::Intact) return idFields.Condition();
    const BoxHeaderRead media = FindChild(bytes, trak, kMedia, movieEnd);
    if (media.condition != ClipCondition::Intact) return media.condition;
    const BoxHeaderRead mdhd = FindChild(bytes, media.box, kMediaHeader, movieEnd);
    if (mdhd.condition != ClipCondition::Intact) return mdhd.condition;
    BoxFields timeFields(bytes, mdhd.box);
    track.timeScale = ReadMediaHeader(timeFields).timeScale;
    if (timeFields.Condition() != ClipCondition::Intact) return timeFields.Condition();
    const BoxHeaderRead hdlr = FindChild(bytes, media.box, kHandler, movieEnd);
    if (hdlr.condition != ClipCondition::Intact) return hdlr.condition;
    BoxFields handlerFields(bytes, hdlr.box);
    track.handler = ReadHandlerType(handlerFields);
    if (handlerFields.Condition() != ClipCondition::Intact) return handlerFields.Condition();
    // A writer may put the first fragment's samples in the movie's own
    // tables (ffmpeg without empty_moov); cameras leave them empty.
    return ReadTrackTableSamples(bytes, trak, movieEnd, track.samples);
}

FragmentsRead ReadFragments(ClipBytes& bytes, const Box& movie, std::span<const Box> fragments) {
    FragmentsRead read{ClipCondition::Intact, {}, {}, 0, 0};
    std::vector<MovieTrack> movieTracks;
    const auto fail = [&read](ClipCondition condition) {
        read = {condition, {}, {}, 0, 0};
        return read;
    };
    const std::uint64_t movieEnd = movie.End();
    // Kept for a second pass, since its "trex" boxes are matched to tracks by id and a "trak" box
    // may stand after "mvex".
    std::optional<Box> extends;
    ClipCondition condition = EachChild(bytes, movie, movieEnd, kMovieStep, [&](const Box& box) {
        if (box.type == kMovieExtends && !extends) extends = box;
        if (box.type == kMovieHeader) {
            BoxFields fields(bytes, box);
            read.movieTimeScale = ReadMovieHeader(fields).timeScale;
            return fields.Condition();
        }
        if (box.type != kTrack) return ClipCondition::Intact;
        TrackSamples track;
        const ClipCondition trackCondition = ReadMovieTrack(bytes, box, movieEnd, track);
        // Both lists grow together, even for a track that failed: its condition then ends the
        // walk, and fail empties the result.
        read.tracks.push_back(track);
        movieTracks.push_back({track.trackId, {}});
        return trackCondition;
    });
    if (condition != ClipCondition::Intact) return fail(condition);
    if (!extends) return fail(ClipCondition::Damaged);
    condition = EachChild(bytes, *extends, movieEnd, kMovieStep, [&](const Box& box) {
        if (box.type == kMovieExtendsHeader) {
            BoxFields fields(bytes, box);
            read.statedDuration = ReadMovieExtendsDuration(fields);
            return fields.Condition();
        }
        if (box.type != kTrackExtends) return ClipCondition::Intact;
        BoxFields fields(bytes, box);
        const TrackExtends track = ReadTrackExtends(fields);
        // A "trex" box for an id the movie lacks changes nothing, and a track without one keeps
        // the defaults it was created with.
        for (MovieTrack& movieTrack : movieTracks)
            if (movieTrack.trackId == track.trackId) movieTrack.defaults = track.defaults;
        return fields.Condition();
    });
    if (condition != ClipCondition::Intact) return fail(condition);

    FragmentReader reader(bytes, movieTracks, read);
    // Samples are appended in the order of `fragments`, behind those of the movie's own tables, so
    // the boxes must come in file order.
    for (const Box& moof : fragments) {
        condition = reader.Fragment(moof);
        if (condition != ClipCondition::Intact) return fail(condition);
    }
    return read;
}

} // namespace orvalen
