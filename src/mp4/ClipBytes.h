#pragma once
// The bytes of a clip, read through any reader, so that the box walks run
// the same on files of every host and on bytes in memory, and kept, so that
// boxes that lie close together cost one read between them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace orvalen {

// Fills the whole buffer with the bytes at the offset; false when it cannot
// (a read error, or the file got shorter meanwhile). The walks only ask for
// bytes inside the file size they were given.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> buffer)>;

// The walk inside a "moov" box reads this many bytes at a time: the boxes
// on the way from a "trak" box's header to its first sample description
// take some five hundred bytes, and the sample tables between two "trak"
// boxes, ten kilobytes and more, are never read. A copy of those costs more
// than the one more read per track.
constexpr std::uint64_t kMovieStep = 1024;

class ClipBytes {
public:
    ClipBytes(std::uint64_t fileSize, const ReadAt& readAt) : fileSize_(fileSize), readAt_(&readAt) {}

    // The bytes of a whole file held in memory: every read is a look into
    // them, never a copy.
    explicit ClipBytes(std::string_view file) : fileSize_(file.size()), memory_(file.data()) {}

    std::uint64_t FileSize() const { return fileSize_; }

    // The `count` bytes at `offset`, which lie inside the file; null when
    // they cannot be read. When they are not at hand, one read fetches them
    // and up to `ahead` bytes from `offset` on, or a step of the walk in the
    // "moov" box when the rest of the file is short: camera clips end with
    // their "moov" box, whose header and first boxes then arrive in one
    // read. Valid until the next call.
    const unsigned char* Bytes(std::uint64_t offset, std::size_t count, std::size_t ahead);

private:
    std::uint64_t fileSize_;
    const ReadAt* readAt_ = nullptr;
    const char* memory_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

} // namespace orvalen
