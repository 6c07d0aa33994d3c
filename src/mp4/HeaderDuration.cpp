/*
 * Copies a header box with a new duration and, if asked, a new track ID. WriteHeader works out
 * where the fields lie from the box's type and version, then writes them in order in the old
 * layout or the wider one; WithDuration collects the result in a string.
 */
#include "HeaderDuration.h"

#include "Mp4Boxes.h"

#include <algorithm>

namespace orvalen {
namespace {

constexpr std::size_t kHeader = 8;          // size and type: these boxes are never that large
constexpr std::size_t kTimes = kHeader + 4; // after version and flags
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

std::uint64_t Get(std::string_view box, std::size_t at, int count) {
    return ReadBigEndian(reinterpret_cast<const unsigned char*>(box.data()) + at, count);
}

} // namespace

void WriteHeader(BoxWriter& out, std::string_view box, std::uint64_t duration, std::optional<std::uint32_t> id) {
    const std::string_view type = box.size() >= kHeader ? box.substr(4, 4) : std::string_view();
    // Between the times and the duration: the time scale of "mvhd" and
    // "mdhd", the track id and a reserved field of "tkhd".
    const std::size_t between = type == "tkhd" ? 8 : 4;
    const bool wide = box.size() > kHeader && box[kHeader] == 1;
    const std::size_t times = wide ? 16 : 8;
    // The reads and substr calls below rely on this check. A version 0 "tkhd" box needs at least
    // 12 + 8 + 8 + 4 = 32 bytes. A size field that disagrees with the bytes given also leads to a
    // plain copy.
    if (box.size() < kTimes + times + between + (wide ? 8 : 4) || Get(box, 0, 4) != box.size()) {
        out.Bytes(box);
        return;
    }
    // A day at 90 kHz is 7,776,000,000 ticks, above 4,294,967,295, so a version 0 box grows by 12
    // bytes: 8 for the two times, 4 for the duration.
    const bool widen = !wide && duration > kMax32;
    // Counted in the old layout, since it marks where the bytes after the duration start in the
    // source, even when the new box is wider.
    const std::size_t rest = kTimes + times + between + (wide ? 8 : 4);
    out.Box(type, [&](BoxWriter& out) {
        out.Number(widen ? 1 : static_cast<unsigned char>(box[kHeader]), 1);
        out.Bytes(box.substr(kHeader + 1, 3)); // the flags
        if (widen) {
            out.Number(Get(box, kTimes, 4), 8);
            out.Number(Get(box, kTimes + 4, 4), 8);
        } else {
            out.Bytes(box.substr(kTimes, times));
        }
        if (id && type == "tkhd") {
            out.Number(*id, 4);
            out.Bytes(box.substr(kTimes + times + 4, between - 4));
        } else {
            out.Bytes(box.substr(kTimes + times, between));
        }
        out.Number(wide || widen ? duration : std::min(duration, kMax32), wide || widen ? 8 : 4);
        // The next track ID is the last four bytes of "mvhd", so it is found from the end of the
        // box.
        if (id && type == "mvhd" && box.size() - rest >= 4) {
            out.Bytes(box.substr(rest, box.size() - rest - 4));
            out.Number(*id, 4);
        } else {
            out.Bytes(box.substr(rest));
        }
    });
}

std::string WithDuration(std::string_view box, std::uint64_t duration) {
    return BoxBytes([&](BoxWriter& out) { WriteHeader(out, box, duration); });
}

} // namespace orvalen
