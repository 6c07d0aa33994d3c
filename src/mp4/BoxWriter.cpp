/*
 * Runs the same box-writing calls in two modes, told apart by whether a sink is set: a count moves
 * the position and fills the size list, a write takes each header from that list. Unsent output is
 * copied bytes in the buffer, then one lent stretch, which is released before more is copied so
 * that order holds. Finish comes last: it hands on what still waits and compares the totals.
 */
#include "BoxWriter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orvalen {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

void AppendNumber(std::string& bytes, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// Content of 4294967287 bytes makes a box of 4294967295 and keeps the 8-byte header; one byte more
// takes 16.
std::uint64_t BoxHeaderSize(std::uint64_t contentSize) { return contentSize + 8 > kMax32 ? 16 : 8; }

std::string LargeBoxHeader(std::string_view type, std::uint64_t boxSize) {
    std::string header;
    // A 32-bit size of 1 tells a reader that the real size follows the type in 64 bits.
    AppendNumber(header, 1, 4);
    header += type;
    AppendNumber(header, boxSize, 8);
    return header;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
}

BoxWriter::BoxWriter(BoxSizes sizes, ByteSink sink) : sizes_(std::move(sizes)), sink_(std::move(sink)) {
    buffer_.reserve(kPiece + 64);
}

void BoxWriter::Zeros(std::uint64_t count) {
    position_ += count;
    if (Counting()) return;
    if (!lent_.empty()) ReleaseLent();
    while (count > 0) {
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPiece));
        buffer_.append(part, '\0');
        count -= part;
        Spill();
    }
}

void BoxWriter::Bytes(std::string_view bytes) {
    position_ += bytes.size();
    if (Counting()) return;
    if (!lent_.empty()) ReleaseLent();
    buffer_ += bytes;
    Spill();
}

void BoxWriter::Borrowed(std::string_view bytes) {
    position_ += bytes.size();
    if (Counting() || bytes.empty()) return;
    if (!lent_.empty() && lent_.data() + lent_.size() == bytes.data()) {
        lent_ = std::string_view(lent_.data(), lent_.size() + bytes.size());
        return;
    }
    if (!lent_.empty()) ReleaseLent();
    lent_ = bytes;
}

std::size_t BoxWriter::Begin(std::string_view type) {
    if (type.size() != 4) throw std::logic_error("a box type has four characters");
    if (Counting()) {
        // The slot is taken before the content runs, so a parent's size precedes its children's,
        // the order in which the write looks them up.
        sizes_.boxes.push_back(0);
        // The header is counted at the box's end, once its size is known.
        return sizes_.boxes.size() - 1;
    }
    if (next_ >= sizes_.boxes.size()) throw std::logic_error("a box written that was not counted");
    const std::size_t index = next_++;
    const std::uint64_t size = sizes_.boxes[index];
    if (size > kMax32) {
        Number(1, 4);
        Bytes(type);
        Number(size, 8);
    } else {
        Number(size, 4);
        Bytes(type);
    }
    return index;
}

void BoxWriter::End(std::size_t index, std::uint64_t start) {
    const std::uint64_t content = position_ - start;
    const std::uint64_t size = content + BoxHeaderSize(content);
    if (Counting()) {
        sizes_.boxes[index] = size;
        // The write passed the header in Begin, before `start` was taken; the count adds it here,
        // so that an enclosing box includes it in its content.
        position_ += size - content;
        return;
    }
    if (size != sizes_.boxes[index]) throw std::logic_error("a box written other than it was counted");
}

void BoxWriter::CheckEntries(std::uint64_t start, std::uint64_t bytes, std::size_t boxes) const {
    // A box begun inside `fill` was never counted and would shift the sizes of later boxes; the
    // moved `next_` reveals it.
    if (position_ - start != bytes || next_ != boxes)
        throw std::logic_error("a table's entries written other than they were counted");
}

std::uint64_t BoxWriter::Finish() {
    if (Counting()) {
        sizes_.total = position_;
        return position_;
    }
    if (!lent_.empty()) ReleaseLent();
    FlushBuffer();
    if (next_ != sizes_.boxes.size() || position_ != sizes_.total)
        throw std::logic_error("boxes counted that were not written");
    return position_;
}

void BoxWriter::FlushBuffer() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
}

void BoxWriter::ReleaseLent() {
    if (lent_.size() < kShortestLent) {
        buffer_ += lent_;
        Spill();
    } else {
        // Buffered bytes precede the lent ones, so they must reach the sink first.
        FlushBuffer();
        sink_(lent_);
    }
    lent_ = {};
}

} // namespace orvalen
