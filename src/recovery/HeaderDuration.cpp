#include "HeaderDuration.h"

#include <algorithm>
#include <string_view>

namespace orvalen {
namespace {

constexpr std::size_t kHeader = 8;              // size and type: these boxes are never that large
constexpr std::size_t kTimes = kHeader + 4;     // after version and flags
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

std::uint64_t Get(const std::string& box, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(box[at + i]);
    return value;
}

void Put(std::string& box, std::size_t at, int count, std::uint64_t value) {
    for (int i = 0; i < count; ++i)
        box[at + i] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xFF);
}

} // namespace

std::string WithDuration(std::string box, std::uint64_t duration) {
    if (box.size() < kTimes) return box;
    // Between the times and the duration: the time scale of "mvhd" and
    // "mdhd", the track id and a reserved field of "tkhd".
    const std::size_t between = std::string_view(box).substr(4, 4) == "tkhd" ? 8 : 4;
    bool wide = box[kHeader] == 1;
    if (!wide && duration > kMax32 && box.size() >= kTimes + 8 + between + 4) {
        std::string widened = box.substr(0, kTimes);
        widened[kHeader] = 1;
        widened.append(16, '\0');
        Put(widened, kTimes, 8, Get(box, kTimes, 4));
        Put(widened, kTimes + 8, 8, Get(box, kTimes + 4, 4));
        widened += box.substr(kTimes + 8, between);
        widened.append(8, '\0');
        widened += box.substr(kTimes + 8 + between + 4);
        Put(widened, 0, 4, widened.size());
        box = std::move(widened);
        wide = true;
    }
    const std::size_t at = kTimes + (wide ? 16 : 8) + between;
    if (box.size() < at + (wide ? 8 : 4)) return box;
    Put(box, at, wide ? 8 : 4, wide ? duration : std::min(duration, kMax32));
    return box;
}

} // namespace orvalen
