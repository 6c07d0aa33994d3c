#include "Mp4Boxes.h"

#include "Fragments.h"
#include "SampleTables.h"
#include "StreamFormatReader.h"

#include <algorithm>
#include <cstring>

namespace orvalen {
namespace {

constexpr std::uint64_t kHeaderSize = 8;       // 32-bit size and type
constexpr std::uint64_t kLargeHeaderSize = 16; // and the 64-bit size after them

// ffmpeg and cameras begin a clip with an "ftyp" box of 20 to 32 bytes and
// often an 8-byte "free" box before "mdat": one read of this many bytes at
// the start gives the headers of all three. Later boxes are large, so their
// reads take one header each, the 64-bit size included.
constexpr std::size_t kFirstReadSize = 48;
constexpr std::size_t kLaterReadSize = kLargeHeaderSize;

} // namespace

std::uint64_t ReadBigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

BoxHeaderRead ReadBoxHeader(ClipBytes& bytes, std::uint64_t offset, std::uint64_t end, std::size_t ahead) {
    BoxHeaderRead read{ClipCondition::Damaged, {}};
    const std::uint64_t left = end - offset;
    if (left < kHeaderSize) {
        read.headerCut = true;
        return read;
    }
    const unsigned char* header = bytes.Bytes(offset, kHeaderSize, ahead);
    if (!header) return {ClipCondition::Unreadable, {}};
    Box& box = read.box;
    std::memcpy(box.type.data(), header + 4, box.type.size());
    box.offset = offset;
    box.size = ReadBigEndian(header, 4);
    box.headerSize = kHeaderSize;
    if (box.size == 1) {
        if (left < kLargeHeaderSize) {
            read.headerCut = true;
            return read;
        }
        const unsigned char* large = bytes.Bytes(offset, kLargeHeaderSize, ahead);
        if (!large) return {ClipCondition::Unreadable, {}};
        box.size = ReadBigEndian(large + kHeaderSize, 8);
        box.headerSize = kLargeHeaderSize;
    } else if (box.size == 0) {
        box.size = left;
    }
    if (box.size < box.headerSize) return read;
    if (box.size > left) {
        read.pastEnd = true;
        return read;
    }
    read.condition = ClipCondition::Intact;
    return read;
}

bool ChildBoxes::Next(Box& child) {
    if (condition_ != ClipCondition::Intact || offset_ >= end_) return false;
    const auto ahead = static_cast<std::size_t>(offset_ < readEnd_ ? std::min(step_, readEnd_ - offset_) : 0);
    const BoxHeaderRead read = ReadBoxHeader(bytes_, offset_, end_, ahead);
    if (read.condition != ClipCondition::Intact) {
        condition_ = read.condition;
        stopped_ = read;
        return false;
    }
    child = read.box;
    offset_ = read.box.End();
    return true;
}

BoxHeaderRead FindChild(ClipBytes& bytes, const Box& parent, const FourCC& type, std::uint64_t readEnd) {
    ChildBoxes children(bytes, parent, readEnd);
    for (Box child; children.Next(child);)
        if (child.type == type) return {ClipCondition::Intact, child};
    if (children.Condition() != ClipCondition::Intact) return children.Stopped();
    return {ClipCondition::Damaged, {}};
}

TopLevelWalk WalkTopLevelBoxes(ClipBytes& bytes) {
    constexpr FourCC kMovie{'m', 'o', 'o', 'v'};
    constexpr FourCC kMediaData{'m', 'd', 'a', 't'};
    constexpr FourCC kFragment{'m', 'o', 'o', 'f'};
    constexpr FourCC kFileType{'f', 't', 'y', 'p'};
    TopLevelWalk walk{ClipCondition::Damaged, {}, false, {}, false, false, {}};
    std::uint64_t offset = 0;
    while (offset < bytes.FileSize()) {
        const BoxHeaderRead read =
            ReadBoxHeader(bytes, offset, bytes.FileSize(), offset == 0 ? kFirstReadSize : kLaterReadSize);
        // A camera that writes the index first leaves, when the power goes,
        // the data it was writing after it, the box's size as planned.
        if (read.pastEnd && read.box.type == kMediaData && walk.foundMovie) {
            walk.condition = ClipCondition::CutShort;
            walk.tornAfterMovie = true;
            return walk;
        }
        if (read.condition != ClipCondition::Intact) {
            walk.condition = read.condition;
            walk.tornAfterMovie = walk.foundMovie && read.Torn();
            return walk;
        }
        if (!walk.foundFileType && read.box.type == kFileType) {
            walk.foundFileType = true;
            walk.fileType = read.box;
        }
        if (!walk.foundMovie && read.box.type == kMovie) {
            walk.foundMovie = true;
            walk.movie = read.box;
        } else if (walk.foundMovie && read.box.type == kFragment) {
            walk.fragments.push_back(read.box);
        }
        offset = read.box.End();
    }
    if (walk.foundMovie) walk.condition = ClipCondition::Intact;
    return walk;
}

namespace {

constexpr FourCC kVideo{'v', 'i', 'd', 'e'};

// The length of the track measured (the first "vide" track, else the
// longest), from its samples: kept those wholly inside the file. False
// when a sum overflows. `allInside` tells whether every sample of every
// track lies inside the file.
bool FragmentedLength(const std::vector<TrackSamples>& tracks, std::uint64_t fileSize, ClipLength& measured,
                      bool& allInside) {
    allInside = true;
    bool measuredVideo = false;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        ClipLength length{tracks[t].timeScale, 0, 0};
        for (const ClipSample& sample : tracks[t].samples) {
            const bool inside = sample.offset <= fileSize && sample.size <= fileSize - sample.offset;
            allInside = allInside && inside;
            if (length.wholeTicks > ~std::uint64_t{0} - sample.duration) return false;
            length.wholeTicks += sample.duration;
            if (inside) length.keptTicks += sample.duration;
        }
        const bool video = tracks[t].handler == kVideo;
        if (!measuredVideo && (t == 0 || video || length.Whole() > measured.Whole())) measured = length;
        if (video) measuredVideo = true;
    }
    return true;
}

ClipCheckResult CheckFragmentedClip(ClipBytes& bytes, const TopLevelWalk& walk, ClipCheckResult result) {
    const FragmentsRead read = ReadFragments(bytes, walk.movie, walk.fragments);
    if (read.condition != ClipCondition::Intact) return {read.condition, {}};
    ClipLength length;
    bool allInside = true;
    if (!FragmentedLength(read.tracks, bytes.FileSize(), length, allInside)) return {ClipCondition::Damaged, {}};
    // Nothing of the video would be merged, or its length is unknown: the
    // file may end with its "moov" box, as a power loss leaves it before
    // the first fragment.
    if (length.timeScale == 0 || length.keptTicks == 0) return {ClipCondition::Damaged, {}};
    if (walk.condition == ClipCondition::Intact && allInside) {
        result.length = length;
        return result;
    }
    result.condition = ClipCondition::CutShort;
    // The whole clip may be longer than the fragments the file still holds
    // tell: a writer that states the movie's length ("mehd") says how long.
    if (read.statedDuration != 0 && read.movieTimeScale != 0) {
        const long double stated =
            static_cast<long double>(read.statedDuration) * length.timeScale / read.movieTimeScale;
        if (stated > static_cast<long double>(length.wholeTicks) && stated < 0x1p63L)
            length.wholeTicks = static_cast<std::uint64_t>(stated);
    }
    result.length = length;
    return result;
}

} // namespace

ClipCheckResult CheckClipBoxes(std::uint64_t fileSize, const ReadAt& readAt) {
    ClipBytes bytes(fileSize, readAt);
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    const bool whole = walk.condition == ClipCondition::Intact || walk.condition == ClipCondition::CutShort;
    // A box torn after the "moov" box ends a fragmented clip cut short,
    // which only its "moov" box tells.
    if (!whole && !(walk.condition == ClipCondition::Damaged && walk.tornAfterMovie)) return {walk.condition, {}};
    ClipCheckResult result = ReadStreamFormat(bytes, walk.movie);
    if (result.condition != ClipCondition::Intact) {
        return whole || result.condition == ClipCondition::Unreadable ? result : ClipCheckResult{walk.condition, {}};
    }
    if (result.fragmented) return CheckFragmentedClip(bytes, walk, std::move(result));
    if (!whole) return {walk.condition, {}};
    if (walk.condition == ClipCondition::Intact) return result;
    // Only a clip cut short has its sample tables read: tens of kilobytes
    // that an intact clip, ending where its boxes say, does not need read
    // to be merged whole.
    const ClipLengthRead length = ReadClipLength(bytes, readAt, walk.movie, result.format);
    if (length.condition != ClipCondition::Intact) return {length.condition, {}};
    // Nothing of the video would be merged.
    if (length.length.keptTicks == 0) return {ClipCondition::Damaged, {}};
    result.condition = ClipCondition::CutShort;
    result.length = length.length;
    return result;
}

} // namespace orvalen
