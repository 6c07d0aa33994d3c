#pragma once
// The fields of one box read one after the other, through a ClipBytes of
// its own, so that several boxes can be read side by side, or through one
// that holds the box already.
#include "ClipBytes.h"
#include "ClipCondition.h"
#include "Mp4Boxes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvalen {

class BoxFields {
public:
    BoxFields(const ReadAt& readAt, std::uint64_t fileSize, const Box& box)
        : own_(std::make_unique<ClipBytes>(fileSize, readAt)), bytes_(own_.get()), at_(box.ContentOffset()),
          end_(box.End()) {}
    BoxFields(ClipBytes& bytes, const Box& box) : bytes_(&bytes), at_(box.ContentOffset()), end_(box.End()) {}

    // The next `count` bytes (at most 8) as a big-endian number. A field
    // that is not in the box, or cannot be read, reads as 0 and leaves its
    // condition for the end, so that a walk over several fields checks
    // once.
    std::uint64_t Next(std::size_t count);

    // Whether the rest of the box holds `count` entries of `size` bytes:
    // a count read from a box is checked so before a walk runs through it.
    bool Holds(std::uint64_t count, std::size_t size);

    // Steps over `count` bytes, which must lie in the box.
    void Skip(std::uint64_t count);

    // Where the next field starts in the file.
    std::uint64_t At() const { return at_; }

    ClipCondition Condition() const { return condition_; }

private:
    std::unique_ptr<ClipBytes> own_;
    ClipBytes* bytes_;
    std::uint64_t at_;
    std::uint64_t end_;
    ClipCondition condition_ = ClipCondition::Intact;
};

} // namespace orvalen
