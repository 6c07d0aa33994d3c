#include "StreamFormatReader.h"

#include "Mp4Fields.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace orvalen {
namespace {

// An "stsd" box's contents: version and flags, then the entry count, then
// the entries.
constexpr std::size_t kEntryCountAt = 4;
constexpr std::size_t kFirstEntryAt = 8;
// A sample entry's contents: 6 reserved bytes and the data reference index,
// then for video 16 bytes before the width and height, for sound 8 bytes
// before the channel count, and the sample rate as 16.16 fixed point 8
// bytes after that.
constexpr std::size_t kWidthAt = 24;
constexpr std::size_t kHeightAt = 26;
constexpr std::size_t kChannelsAt = 16;
constexpr std::size_t kSampleRateAt = 24;
constexpr std::size_t kEntryFieldsSize = 28;

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kMovieExtends{'m', 'v', 'e', 'x'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kHandler{'h', 'd', 'l', 'r'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};
constexpr FourCC kMediaInfo{'m', 'i', 'n', 'f'};
constexpr FourCC kSampleTable{'s', 't', 'b', 'l'};
constexpr FourCC kSampleDescriptions{'s', 't', 's', 'd'};
constexpr FourCC kVideo{'v', 'i', 'd', 'e'};
constexpr FourCC kSound{'s', 'o', 'u', 'n'};
constexpr FourCC kHevcTagged{'h', 'v', 'c', '1'};
constexpr FourCC kHevcInBand{'h', 'e', 'v', '1'};
constexpr FourCC kHevcConfiguration{'h', 'v', 'c', 'C'};

// A visual sample entry's fields take this many bytes of its contents; its
// boxes ("hvcC", "pasp", ...) follow them.
constexpr std::size_t kVisualEntryFieldsSize = 78;
// An "hvcC" box's contents: 22 bytes of profile, level and sizes, the count
// of NAL unit arrays, then each array: a byte whose low 6 bits are the NAL
// unit type, a 16-bit count of units, each unit with a 16-bit length.
constexpr std::size_t kArrayCountAt = 22;
constexpr unsigned kVpsType = 32;
constexpr unsigned kSpsType = 33;
constexpr unsigned kPpsType = 34;
// Cameras write a few hundred bytes; a configuration of more is not read.
constexpr std::uint64_t kLargestConfiguration = 64 * 1024;

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

void HashBytes(std::uint64_t& hash, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
}

class MovieWalk {
public:
    MovieWalk(ClipBytes& bytes, const Box& movie) : bytes_(bytes), end_(movie.End()) {}

    BoxHeaderRead Header(std::uint64_t offset, std::uint64_t parentEnd) {
        return ReadBoxHeader(bytes_, offset, parentEnd, Ahead(offset));
    }

    // The boxes that tile [from, to), inside the movie.
    ChildBoxes Children(std::uint64_t from, std::uint64_t to) { return ChildBoxes(bytes_, from, to, end_); }

    // The first child of `parent` of that type, walking the children before
    // it.
    BoxHeaderRead Child(const Box& parent, const FourCC& type) { return FindChild(bytes_, parent, type, end_); }

    // The first `count` bytes of the box's contents; null when the box is
    // shorter or they cannot be read (`condition` then says which).
    const unsigned char* Contents(const Box& box, std::size_t count, ClipCondition& condition) {
        if (box.size - box.headerSize < count) {
            condition = ClipCondition::Damaged;
            return nullptr;
        }
        const unsigned char* contents = bytes_.Bytes(box.ContentOffset(), count, Ahead(box.ContentOffset()));
        if (!contents) condition = ClipCondition::Unreadable;
        return contents;
    }

private:
    std::size_t Ahead(std::uint64_t offset) const {
        return static_cast<std::size_t>(std::min(kMovieStep, end_ - offset));
    }

public:
    ClipBytes& Bytes() { return bytes_; }

private:
    ClipBytes& bytes_;
    std::uint64_t end_;
};

// Walks the path of boxes from `box` down, one child of each type after the
// other; on success `box` is the last one.
ClipCondition Descend(MovieWalk& walk, Box& box, std::initializer_list<FourCC> path) {
    for (const FourCC& type : path) {
        const BoxHeaderRead read = walk.Child(box, type);
        if (read.condition != ClipCondition::Intact) return read.condition;
        box = read.box;
    }
    return ClipCondition::Intact;
}

// The hash of the VPS, SPS and PPS units of an "hvcC" box's arrays, each
// with its length, in the order of the box. A configuration whose arrays do
// not parse cannot be told apart by its units: its hash is that of all its
// bytes, so that only a clip with the very same box is joined to it.
std::uint64_t HashParameterSets(const unsigned char* contents, std::size_t size) {
    std::uint64_t whole = kFnvOffsetBasis;
    HashBytes(whole, contents, size);
    if (size <= kArrayCountAt) return whole;
    std::uint64_t hash = kFnvOffsetBasis;
    std::size_t at = kArrayCountAt + 1;
    for (unsigned arrays = contents[kArrayCountAt]; arrays > 0; --arrays) {
        if (size - at < 3) return whole;
        const unsigned type = contents[at] & 0x3F;
        const auto units = static_cast<std::size_t>(ReadBigEndian(contents + at + 1, 2));
        at += 3;
        const bool parameterSet = type == kVpsType || type == kSpsType || type == kPpsType;
        for (std::size_t unit = 0; unit < units; ++unit) {
            if (size - at < 2) return whole;
            const auto length = static_cast<std::size_t>(ReadBigEndian(contents + at, 2));
            if (size - at - 2 < length) return whole;
            if (parameterSet) HashBytes(hash, contents + at, 2 + length);
            at += 2 + length;
        }
    }
    return hash;
}

// The parameter sets of an H.265 sample entry, from its "hvcC" box among
// the boxes after the entry's fields; without one they are left at 0, and
// so they are when the boxes there stop fitting before it (QuickTime may
// end an entry with a few zero bytes): the clip was joined before they were
// read, and still is. Damaged only for a configuration too large for a
// camera's.
ClipCondition ReadParameterSets(MovieWalk& walk, const Box& entry, std::uint64_t& parameterSets) {
    if (entry.size - entry.headerSize < kVisualEntryFieldsSize) return ClipCondition::Intact;
    ChildBoxes boxes = walk.Children(entry.ContentOffset() + kVisualEntryFieldsSize, entry.End());
    for (Box box; boxes.Next(box);) {
        if (box.type != kHevcConfiguration) continue;
        const std::uint64_t size = box.size - box.headerSize;
        if (size > kLargestConfiguration) return ClipCondition::Damaged;
        ClipCondition condition = ClipCondition::Intact;
        const unsigned char* contents = walk.Contents(box, static_cast<std::size_t>(size), condition);
        if (!contents) return condition;
        parameterSets = HashParameterSets(contents, static_cast<std::size_t>(size));
        return ClipCondition::Intact;
    }
    return boxes.Condition() == ClipCondition::Unreadable ? boxes.Condition() : ClipCondition::Intact;
}

// The track's time scale and duration from its "mdhd" box, the first box
// in "mdia" as cameras and ffmpeg write it, whose bytes the walk holds
// already. A track whose header is missing, too short or states no
// duration is left at 0: its length is unknown, which does not make the
// clip damaged, since ffmpeg joins it all the same. A read that fails makes
// it unreadable, as anywhere else.
ClipCondition ReadMediaLength(MovieWalk& walk, const Box& media, ClipLength& length) {
    Box header = media;
    const ClipCondition found = Descend(walk, header, {kMediaHeader});
    if (found != ClipCondition::Intact) return found == ClipCondition::Unreadable ? found : ClipCondition::Intact;
    BoxFields fields(walk.Bytes(), header);
    const MediaHeader read = ReadMediaHeader(fields);
    if (fields.Condition() != ClipCondition::Intact) {
        return fields.Condition() == ClipCondition::Unreadable ? fields.Condition() : ClipCondition::Intact;
    }
    if (read.timeScale != 0 && read.durationKnown) length = {read.timeScale, read.duration, read.duration};
    return ClipCondition::Intact;
}

ClipCondition ReadTrack(MovieWalk& walk, const Box& track, TrackFormat& format, ClipLength& length) {
    Box media = track;
    ClipCondition condition = Descend(walk, media, {kMedia});
    if (condition != ClipCondition::Intact) return condition;
    condition = ReadMediaLength(walk, media, length);
    if (condition != ClipCondition::Intact) return condition;

    Box handler = media;
    condition = Descend(walk, handler, {kHandler});
    if (condition != ClipCondition::Intact) return condition;
    BoxFields handlerFields(walk.Bytes(), handler);
    format.handler = ReadHandlerType(handlerFields);
    if (handlerFields.Condition() != ClipCondition::Intact) return handlerFields.Condition();

    Box descriptions = media;
    condition = Descend(walk, descriptions, {kMediaInfo, kSampleTable, kSampleDescriptions});
    if (condition != ClipCondition::Intact) return condition;
    const unsigned char* counts = walk.Contents(descriptions, kFirstEntryAt, condition);
    if (!counts) return condition;
    if (ReadBigEndian(counts + kEntryCountAt, 4) == 0) return ClipCondition::Damaged;
    const BoxHeaderRead entry = walk.Header(descriptions.ContentOffset() + kFirstEntryAt, descriptions.End());
    if (entry.condition != ClipCondition::Intact) return entry.condition;
    format.codec = entry.box.type;

    if (format.handler != kVideo && format.handler != kSound) return ClipCondition::Intact;
    const unsigned char* fields = walk.Contents(entry.box, kEntryFieldsSize, condition);
    if (!fields) return condition;
    if (format.handler == kVideo) {
        format.width = static_cast<std::uint16_t>(ReadBigEndian(fields + kWidthAt, 2));
        format.height = static_cast<std::uint16_t>(ReadBigEndian(fields + kHeightAt, 2));
        if (format.codec == kHevcTagged || format.codec == kHevcInBand)
            return ReadParameterSets(walk, entry.box, format.parameterSets);
    } else {
        format.channels = static_cast<std::uint16_t>(ReadBigEndian(fields + kChannelsAt, 2));
        format.sampleRate = static_cast<std::uint32_t>(ReadBigEndian(fields + kSampleRateAt, 4) >> 16);
    }
    return ClipCondition::Intact;
}

} // namespace

ClipCheckResult ReadStreamFormat(ClipBytes& bytes, const Box& movie) {
    MovieWalk walk(bytes, movie);
    StreamFormat format;
    // The length measured, as for a clip cut short: the first video track's,
    // or the longest track's when there is no video.
    ClipLength measured;
    bool measuredVideo = false;
    bool fragmented = false;
    ChildBoxes children = walk.Children(movie.ContentOffset(), movie.End());
    for (Box child; children.Next(child);) {
        if (child.type == kTrack) {
            TrackFormat track;
            ClipLength length;
            const ClipCondition condition = ReadTrack(walk, child, track, length);
            if (condition != ClipCondition::Intact) return {condition, {}};
            const bool first = format.tracks.empty();
            format.tracks.push_back(track);
            if (!measuredVideo && (first || track.handler == kVideo || length.Whole() > measured.Whole()))
                measured = length;
            if (track.handler == kVideo) measuredVideo = true;
        }
        if (child.type == kMovieExtends) fragmented = true;
    }
    if (children.Condition() != ClipCondition::Intact) return {children.Condition(), {}};
    // A movie without tracks has nothing that ffmpeg could join.
    if (format.tracks.empty()) return {ClipCondition::Damaged, {}};
    ClipCheckResult result{ClipCondition::Intact, std::move(format), measured};
    result.fragmented = fragmented;
    return result;
}

} // namespace orvalen
