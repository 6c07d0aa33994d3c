#include "ClipBytes.h"

#include <algorithm>

namespace orvalen {
namespace {

// A one-minute camera clip ends with its "moov" box, some ten to fifty
// kilobytes that hold the sample tables; a rest of the file this short is
// taken for one, and its first read takes the box header together with the
// boxes after it, as far as one step of the walk inside it reads.
constexpr std::uint64_t kShortTail = 64 * 1024;

} // namespace

const unsigned char* ClipBytes::Bytes(std::uint64_t offset, std::size_t count, std::size_t ahead) {
    if (memory_) {
        if (offset > fileSize_ || count > fileSize_ - offset) return nullptr;
        return reinterpret_cast<const unsigned char*>(memory_) + offset;
    }
    if (offset >= start_ && offset - start_ <= length_ && count <= length_ - (offset - start_)) {
        return buffer_.get() + (offset - start_);
    }
    const std::uint64_t rest = fileSize_ - offset;
    const std::uint64_t wanted = std::max<std::uint64_t>(count, rest <= kShortTail ? kMovieStep : ahead);
    const auto length = static_cast<std::size_t>(std::min(wanted, rest));
    if (length > capacity_) {
        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(length);
        capacity_ = length;
    }
    start_ = offset;
    length_ = 0;
    if (!(*readAt_)(offset, std::span(buffer_.get(), length))) return nullptr;
    length_ = length;
    return buffer_.get();
}

} // namespace orvalen
