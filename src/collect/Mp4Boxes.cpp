#include "Mp4Boxes.h"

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
    if (left < kHeaderSize) return read;
    const unsigned char* header = bytes.Bytes(offset, kHeaderSize, ahead);
    if (!header) return {ClipCondition::Unreadable, {}};
    Box& box = read.box;
    std::memcpy(box.type.data(), header + 4, box.type.size());
    box.offset = offset;
    box.size = ReadBigEndian(header, 4);
    box.headerSize = kHeaderSize;
    if (box.size == 1) {
        if (left < kLargeHeaderSize) return read;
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

BoxHeaderRead FindChild(ClipBytes& bytes, const Box& parent, const FourCC& type, std::uint64_t readEnd) {
    for (std::uint64_t offset = parent.ContentOffset(); offset < parent.End();) {
        const auto ahead = static_cast<std::size_t>(std::min(kMovieStep, readEnd - offset));
        const BoxHeaderRead read = ReadBoxHeader(bytes, offset, parent.End(), ahead);
        if (read.condition != ClipCondition::Intact || read.box.type == type) return read;
        offset = read.box.End();
    }
    return {ClipCondition::Damaged, {}};
}

TopLevelWalk WalkTopLevelBoxes(ClipBytes& bytes) {
    constexpr FourCC kMovie{'m', 'o', 'o', 'v'};
    constexpr FourCC kMediaData{'m', 'd', 'a', 't'};
    TopLevelWalk walk{ClipCondition::Damaged, {}};
    bool foundMovie = false;
    std::uint64_t offset = 0;
    while (offset < bytes.FileSize()) {
        const BoxHeaderRead read =
            ReadBoxHeader(bytes, offset, bytes.FileSize(), offset == 0 ? kFirstReadSize : kLaterReadSize);
        // A camera that writes the index first leaves, when the power goes,
        // the data it was writing after it, the box's size as planned.
        if (read.pastEnd && read.box.type == kMediaData && foundMovie) {
            walk.condition = ClipCondition::CutShort;
            return walk;
        }
        if (read.condition != ClipCondition::Intact) return {read.condition, {}};
        if (!foundMovie && read.box.type == kMovie) {
            foundMovie = true;
            walk.movie = read.box;
        }
        offset = read.box.End();
    }
    if (foundMovie) walk.condition = ClipCondition::Intact;
    return walk;
}

ClipCheckResult CheckClipBoxes(std::uint64_t fileSize, const ReadAt& readAt) {
    ClipBytes bytes(fileSize, readAt);
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    if (walk.condition != ClipCondition::Intact && walk.condition != ClipCondition::CutShort) {
        return {walk.condition, {}};
    }
    ClipCheckResult result = ReadStreamFormat(bytes, walk.movie);
    if (walk.condition == ClipCondition::Intact || result.condition != ClipCondition::Intact) return result;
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
