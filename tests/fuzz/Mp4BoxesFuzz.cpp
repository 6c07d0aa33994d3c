// Check of the box walk; each input is a whole clip.
// Each input is a whole clip. The walk reads it through a reader that
// checks every read lies inside the clip, and its answer is compared with
// a plain walk over the bytes in memory, which needs no reads at all.
#include "Mp4Boxes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

orvalen::ClipCondition WalkInMemory(const std::uint8_t* data, std::size_t size) {
    bool movie = false;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t left = size - at;
        if (left < 8) return orvalen::ClipCondition::Damaged;
        std::uint64_t length = BigEndian(data + at, 4);
        std::uint64_t header = 8;
        if (length == 1) {
            if (left < 16) return orvalen::ClipCondition::Damaged;
            length = BigEndian(data + at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = left;
        }
        if (length < header || length > left) return orvalen::ClipCondition::Damaged;
        movie = movie || std::memcmp(data + at + 4, "moov", 4) == 0;
        at += static_cast<std::size_t>(length);
    }
    return movie ? orvalen::ClipCondition::Sound : orvalen::ClipCondition::Damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t reads = 0;
    const orvalen::ReadAt readAt = [&](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (buffer.empty() || offset >= size || buffer.size() > size - offset) std::abort();
        std::memcpy(buffer.data(), data + offset, buffer.size());
        ++reads;
        return true;
    };
    const orvalen::ClipCondition walked = orvalen::WalkTopLevelBoxes(size, readAt);
    if (walked != WalkInMemory(data, size)) std::abort();
    // Every box is at least 8 bytes long and costs at most two reads.
    if (reads > 2 * (size / 8) + 1) std::abort();
    return 0;
}
