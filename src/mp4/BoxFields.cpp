#include "BoxFields.h"

#include <algorithm>

namespace orvalen {
namespace {

// A box is read this many bytes at a time: the sample sizes of a minute of
// video and sound take some twenty kilobytes.
constexpr std::uint64_t kFieldStep = 4096;

} // namespace

std::uint64_t BoxFields::Next(std::size_t count) {
    if (condition_ != ClipCondition::Intact) return 0;
    if (end_ - at_ < count) {
        condition_ = ClipCondition::Damaged;
        return 0;
    }
    const unsigned char* field = bytes_->Bytes(at_, count, static_cast<std::size_t>(std::min(kFieldStep, end_ - at_)));
    if (!field) {
        condition_ = ClipCondition::Unreadable;
        return 0;
    }
    at_ += count;
    return ReadBigEndian(field, static_cast<int>(count));
}

void BoxFields::Skip(std::uint64_t count) {
    if (condition_ != ClipCondition::Intact) return;
    if (end_ - at_ < count) {
        condition_ = ClipCondition::Damaged;
        return;
    }
    at_ += count;
}

bool BoxFields::Holds(std::uint64_t count, std::size_t size) {
    if (condition_ == ClipCondition::Intact && count > (end_ - at_) / size) condition_ = ClipCondition::Damaged;
    return condition_ == ClipCondition::Intact;
}

} // namespace orvalen
