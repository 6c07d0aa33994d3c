#include "Mp4Boxes.h"

#include <algorithm>
#include <array>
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

std::uint64_t BigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes last read, so that headers that lie close together cost one
// read between them.
class HeaderReader {
public:
    HeaderReader(std::uint64_t fileSize, const ReadAt& readAt) : fileSize_(fileSize), readAt_(readAt) {}

    // The `count` bytes at `offset`, which lie inside the file; null when
    // they cannot be read. Valid until the next call.
    const unsigned char* Bytes(std::uint64_t offset, std::uint64_t count) {
        if (offset < start_ || offset + count > start_ + length_) {
            const std::size_t wanted = offset == 0 ? kFirstReadSize : kLaterReadSize;
            length_ = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, fileSize_ - offset));
            start_ = offset;
            if (!readAt_(offset, std::span(buffer_.data(), length_))) {
                length_ = 0;
                return nullptr;
            }
        }
        return buffer_.data() + (offset - start_);
    }

private:
    std::uint64_t fileSize_;
    const ReadAt& readAt_;
    std::array<unsigned char, std::max(kFirstReadSize, kLaterReadSize)> buffer_{};
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

} // namespace

ClipCondition WalkTopLevelBoxes(std::uint64_t fileSize, const ReadAt& readAt) {
    HeaderReader headers(fileSize, readAt);
    bool foundMovie = false;
    std::uint64_t offset = 0;
    while (offset < fileSize) {
        const std::uint64_t left = fileSize - offset;
        if (left < kHeaderSize) return ClipCondition::Damaged;
        const unsigned char* header = headers.Bytes(offset, kHeaderSize);
        if (!header) return ClipCondition::Unreadable;
        std::array<char, 4> type;
        std::memcpy(type.data(), header + 4, type.size());
        std::uint64_t size = BigEndian(header, 4);
        std::uint64_t headerSize = kHeaderSize;
        if (size == 1) {
            if (left < kLargeHeaderSize) return ClipCondition::Damaged;
            const unsigned char* large = headers.Bytes(offset, kLargeHeaderSize);
            if (!large) return ClipCondition::Unreadable;
            size = BigEndian(large + kHeaderSize, 8);
            headerSize = kLargeHeaderSize;
        } else if (size == 0) {
            size = left;
        }
        if (size < headerSize || size > left) return ClipCondition::Damaged;
        if (std::memcmp(type.data(), "moov", type.size()) == 0) foundMovie = true;
        offset += size;
    }
    return foundMovie ? ClipCondition::Sound : ClipCondition::Damaged;
}

} // namespace orvalen
