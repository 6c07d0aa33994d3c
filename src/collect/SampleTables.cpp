#include "SampleTables.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};
constexpr FourCC kMediaInfo{'m', 'i', 'n', 'f'};
constexpr FourCC kSampleTable{'s', 't', 'b', 'l'};
constexpr FourCC kTimeToSample{'s', 't', 't', 's'};
constexpr FourCC kSampleSizes{'s', 't', 's', 'z'};
constexpr FourCC kSampleToChunk{'s', 't', 's', 'c'};
constexpr FourCC kChunkOffsets{'s', 't', 'c', 'o'};
constexpr FourCC kLargeChunkOffsets{'c', 'o', '6', '4'};
constexpr FourCC kVideo{'v', 'i', 'd', 'e'};

// A table is read this many bytes at a time: the sizes of a minute of
// video and sound take some twenty kilobytes.
constexpr std::uint64_t kTableStep = 4096;

// The fields of a box read one after the other. The tables of a track are
// read side by side, so each has bytes of its own, kept between its reads.
// A field that is not in the box, or cannot be read, reads as 0 and leaves
// its condition for the end, so that a walk over several tables checks
// once.
class BoxFields {
public:
    BoxFields(const ReadAt& readAt, std::uint64_t fileSize, const Box& box)
        : bytes_(fileSize, readAt), at_(box.ContentOffset()), end_(box.End()) {}

    std::uint64_t Next(std::size_t count) {
        if (condition_ != ClipCondition::Intact) return 0;
        if (end_ - at_ < count) {
            condition_ = ClipCondition::Damaged;
            return 0;
        }
        const unsigned char* field =
            bytes_.Bytes(at_, count, static_cast<std::size_t>(std::min(kTableStep, end_ - at_)));
        if (!field) {
            condition_ = ClipCondition::Unreadable;
            return 0;
        }
        at_ += count;
        return ReadBigEndian(field, static_cast<int>(count));
    }

    // Whether the rest of the box holds `count` entries of `size` bytes:
    // a count read from a box is checked so before a walk runs through it.
    bool Holds(std::uint64_t count, std::size_t size) {
        if (condition_ == ClipCondition::Intact && count > (end_ - at_) / size) condition_ = ClipCondition::Damaged;
        return condition_ == ClipCondition::Intact;
    }

    ClipCondition Condition() const { return condition_; }

private:
    ClipBytes bytes_;
    std::uint64_t at_;
    std::uint64_t end_;
    ClipCondition condition_ = ClipCondition::Intact;
};

// The durations of a track's samples, in order, from the runs of "stts".
class SampleDurations {
public:
    explicit SampleDurations(BoxFields& table) : table_(table) {
        table_.Next(4); // version and flags
        runsLeft_ = table_.Next(4);
        table_.Holds(runsLeft_, 8);
    }

    // Adds the durations of the next `count` samples to `ticks`; false
    // when the runs end first or the sum overflows.
    bool Take(std::uint64_t count, std::uint64_t& ticks) {
        while (count > 0) {
            if (inRun_ == 0) {
                if (runsLeft_ == 0 || table_.Condition() != ClipCondition::Intact) return false;
                --runsLeft_;
                inRun_ = table_.Next(4);
                delta_ = table_.Next(4);
                continue;
            }
            const std::uint64_t taken = std::min(count, inRun_);
            // Below 2^64: both are 32-bit fields.
            const std::uint64_t duration = taken * delta_;
            if (ticks > std::numeric_limits<std::uint64_t>::max() - duration) return false;
            ticks += duration;
            inRun_ -= taken;
            count -= taken;
        }
        return true;
    }

    // Whether the runs list no sample after those taken.
    bool AllTaken() {
        while (inRun_ == 0 && runsLeft_ > 0 && table_.Condition() == ClipCondition::Intact) {
            --runsLeft_;
            inRun_ = table_.Next(4);
            delta_ = table_.Next(4);
        }
        return inRun_ == 0 && runsLeft_ == 0;
    }

private:
    BoxFields& table_;
    std::uint64_t runsLeft_ = 0;
    std::uint64_t inRun_ = 0;
    std::uint64_t delta_ = 0;
};

// The samples each chunk holds, from the runs of "stsc": an entry holds
// from the chunk it names (counting from 1) to the chunk before the next
// entry's, so the first must name chunk 1 and the others must rise.
class ChunkRuns {
public:
    explicit ChunkRuns(BoxFields& table) : table_(table) {
        table_.Next(4); // version and flags
        left_ = table_.Next(4);
        table_.Holds(left_, 12);
        ReadNext();
    }

    // The samples of chunk `chunk`, asked for one chunk after the other
    // from 1; 0 when the runs do not say.
    std::uint64_t SamplesOf(std::uint64_t chunk) {
        if (hasNext_ && nextFirst_ == chunk) {
            current_ = nextFirst_;
            perChunk_ = nextPerChunk_;
            ReadNext();
        }
        return broken_ ? 0 : perChunk_;
    }

private:
    void ReadNext() {
        hasNext_ = left_ > 0 && table_.Condition() == ClipCondition::Intact;
        if (!hasNext_) return;
        --left_;
        nextFirst_ = table_.Next(4);
        nextPerChunk_ = table_.Next(4);
        table_.Next(4); // sample description index
        if (nextFirst_ <= current_) broken_ = true;
    }

    BoxFields& table_;
    std::uint64_t left_ = 0;
    std::uint64_t current_ = 0;
    std::uint64_t perChunk_ = 0;
    bool hasNext_ = false;
    std::uint64_t nextFirst_ = 0;
    std::uint64_t nextPerChunk_ = 0;
    bool broken_ = false;
};

struct TrackBoxes {
    Box mediaHeader;
    Box times;
    Box sizes;
    Box chunks;
    Box offsets;
    bool largeOffsets = false;
};

ClipCondition FindTrackBoxes(ClipBytes& bytes, const Box& track, std::uint64_t movieEnd, TrackBoxes& found) {
    const BoxHeaderRead media = FindChild(bytes, track, kMedia, movieEnd);
    if (media.condition != ClipCondition::Intact) return media.condition;
    const BoxHeaderRead header = FindChild(bytes, media.box, kMediaHeader, movieEnd);
    if (header.condition != ClipCondition::Intact) return header.condition;
    found.mediaHeader = header.box;
    const BoxHeaderRead info = FindChild(bytes, media.box, kMediaInfo, movieEnd);
    if (info.condition != ClipCondition::Intact) return info.condition;
    const BoxHeaderRead table = FindChild(bytes, info.box, kSampleTable, movieEnd);
    if (table.condition != ClipCondition::Intact) return table.condition;
    for (const auto& [type, box] : {std::pair{kTimeToSample, &found.times}, std::pair{kSampleSizes, &found.sizes},
                                    std::pair{kSampleToChunk, &found.chunks}}) {
        const BoxHeaderRead read = FindChild(bytes, table.box, type, movieEnd);
        if (read.condition != ClipCondition::Intact) return read.condition;
        *box = read.box;
    }
    BoxHeaderRead offsets = FindChild(bytes, table.box, kChunkOffsets, movieEnd);
    if (offsets.condition == ClipCondition::Damaged) {
        offsets = FindChild(bytes, table.box, kLargeChunkOffsets, movieEnd);
        found.largeOffsets = true;
    }
    if (offsets.condition != ClipCondition::Intact) return offsets.condition;
    found.offsets = offsets.box;
    return ClipCondition::Intact;
}

std::uint32_t ReadTimeScale(BoxFields& header) {
    const std::uint64_t version = header.Next(1);
    header.Next(3); // flags
    // The creation and modification times come first, 64-bit in version 1.
    const std::size_t timeSize = version == 1 ? 8 : 4;
    header.Next(timeSize);
    header.Next(timeSize);
    return static_cast<std::uint32_t>(header.Next(4));
}

// The samples of one chunk whose bytes lie wholly inside the file: those
// before the first that does not, since a chunk's samples follow one
// another.
std::uint64_t SamplesInside(std::uint64_t start, std::uint64_t count, std::uint64_t sampleSize, BoxFields& sizes,
                            std::uint64_t fileSize) {
    if (sampleSize != 0) {
        return start > fileSize ? 0 : std::min(count, (fileSize - start) / sampleSize);
    }
    std::uint64_t inside = 0;
    std::uint64_t at = start;
    bool whole = true;
    // Every size is read, so that the next chunk starts at its own.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t size = sizes.Next(4);
        whole = whole && at <= fileSize && size <= fileSize - at;
        if (!whole) continue;
        ++inside;
        at += size;
    }
    return inside;
}

ClipCondition ReadTrackLength(ClipBytes& bytes, const ReadAt& readAt, const Box& track, std::uint64_t movieEnd,
                              ClipLength& length) {
    TrackBoxes boxes;
    if (const ClipCondition found = FindTrackBoxes(bytes, track, movieEnd, boxes); found != ClipCondition::Intact) {
        return found;
    }
    const std::uint64_t fileSize = bytes.FileSize();
    BoxFields header(readAt, fileSize, boxes.mediaHeader);
    BoxFields times(readAt, fileSize, boxes.times);
    BoxFields sizes(readAt, fileSize, boxes.sizes);
    BoxFields chunks(readAt, fileSize, boxes.chunks);
    BoxFields offsets(readAt, fileSize, boxes.offsets);
    const auto failed = [&]() -> ClipCondition {
        for (const BoxFields* fields : {&header, &times, &sizes, &chunks, &offsets}) {
            if (fields->Condition() != ClipCondition::Intact) return fields->Condition();
        }
        return ClipCondition::Intact;
    };

    length.timeScale = ReadTimeScale(header);
    SampleDurations durations(times);
    sizes.Next(4); // version and flags
    const std::uint64_t sampleSize = sizes.Next(4);
    const std::uint64_t sampleCount = sizes.Next(4);
    if (sampleSize == 0) sizes.Holds(sampleCount, 4);
    ChunkRuns runs(chunks);
    offsets.Next(4); // version and flags
    const std::size_t offsetSize = boxes.largeOffsets ? 8 : 4;
    const std::uint64_t chunkCount = offsets.Next(4);
    offsets.Holds(chunkCount, offsetSize);
    // A field that could not be read also reads as 0, which may look like
    // damage: the read's failure is what the clip is told.
    const auto damaged = [&] {
        const ClipCondition condition = failed();
        return condition != ClipCondition::Intact ? condition : ClipCondition::Damaged;
    };
    if (failed() != ClipCondition::Intact || length.timeScale == 0) return damaged();

    std::uint64_t done = 0;
    std::uint64_t lostTicks = 0;
    for (std::uint64_t chunk = 1; chunk <= chunkCount && done < sampleCount; ++chunk) {
        const std::uint64_t perChunk = runs.SamplesOf(chunk);
        if (perChunk == 0) return damaged();
        const std::uint64_t start = offsets.Next(offsetSize);
        const std::uint64_t count = std::min(perChunk, sampleCount - done);
        const std::uint64_t inside = SamplesInside(start, count, sampleSize, sizes, fileSize);
        if (!durations.Take(inside, length.keptTicks) || !durations.Take(count - inside, lostTicks)) {
            return damaged();
        }
        done += count;
        if (failed() != ClipCondition::Intact) return failed();
    }
    if (done < sampleCount || !durations.AllTaken()) return damaged();
    if (lostTicks > std::numeric_limits<std::uint64_t>::max() - length.keptTicks) return ClipCondition::Damaged;
    length.wholeTicks = length.keptTicks + lostTicks;
    return failed();
}

} // namespace

ClipLengthRead ReadClipLength(ClipBytes& bytes, const ReadAt& readAt, const Box& movie, const StreamFormat& format) {
    std::vector<ClipLength> lengths;
    for (std::uint64_t offset = movie.ContentOffset(); offset < movie.End();) {
        const auto ahead = static_cast<std::size_t>(std::min(kMovieStep, movie.End() - offset));
        const BoxHeaderRead read = ReadBoxHeader(bytes, offset, movie.End(), ahead);
        if (read.condition != ClipCondition::Intact) return {read.condition, {}};
        if (read.box.type == kTrack) {
            ClipLength length;
            const ClipCondition condition = ReadTrackLength(bytes, readAt, read.box, movie.End(), length);
            if (condition != ClipCondition::Intact) return {condition, {}};
            lengths.push_back(length);
        }
        offset = read.box.End();
    }
    // The reader of the format found one track per "trak" box, in order.
    if (lengths.empty() || lengths.size() != format.tracks.size()) return {ClipCondition::Damaged, {}};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (format.tracks[i].handler == kVideo) return {ClipCondition::Intact, lengths[i]};
    }
    return {ClipCondition::Intact, *std::max_element(lengths.begin(), lengths.end(), [](const auto& a, const auto& b) {
                return a.Whole() < b.Whole();
            })};
}

} // namespace orvalen
