#include "Mp4Boxes.h"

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
    if (box.size < box.headerSize || box.size > left) return read;
    read.condition = ClipCondition::Intact;
    return read;
}

TopLevelWalk WalkTopLevelBoxes(ClipBytes& bytes) {
    constexpr FourCC kMovie{'m', 'o', 'o', 'v'};
    TopLevelWalk walk{ClipCondition::Damaged, {}};
    bool foundMovie = false;
    std::uint64_t offset = 0;
    while (offset < bytes.FileSize()) {
        const BoxHeaderRead read =
            ReadBoxHeader(bytes, offset, bytes.FileSize(), offset == 0 ? kFirstReadSize : kLaterReadSize);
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
    if (walk.condition != ClipCondition::Intact) return {walk.condition, {}};
    return ReadStreamFormat(bytes, walk.movie);
}

} // namespace orvalen
