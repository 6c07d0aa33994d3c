// Check of the AAC frame reader on any bytes: the first two bytes choose
// the format (sampling frequency index, channel configuration), the rest
// are the bytes the frame is read from, in a buffer of exactly their
// length, so that a read past them is caught by the address sanitizer.
// The answer must be bounded (a whole frame lies inside the bytes and
// within 6144 bits a channel), and self-consistent: the whole frame alone
// reads as the same frame, and the frame cut anywhere reads as cut short,
// never as a shorter frame.
#include "AacFrameReader.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

constexpr int kChannels[] = {0, 1, 2, 3, 4, 5, 6, 8};

// The bytes in a buffer of their own length.
AacFrame ReadExactly(const AacFrameFormat& format, std::string_view bytes) {
    const auto copy = std::make_unique<char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ReadAacFrame(format, std::string_view(copy.get(), bytes.size()));
}

std::string Show(const AacFrame& frame) {
    const char* status = frame.status == AacFrameStatus::Whole      ? "whole"
                         : frame.status == AacFrameStatus::CutShort ? "cut short"
                                                                    : "no frame";
    return std::string(status) + " of " + std::to_string(frame.length) + " bytes";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    AacFrameFormat format;
    format.objectType = 2;
    format.samplingIndex = in.Byte() % 13;
    format.channelConfiguration = 1 + in.Byte() % 7;
    const std::size_t start = size < 2 ? size : 2;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + start, size - start);

    const auto frame = ReadExactly(format, bytes);
    if (frame.status != AacFrameStatus::Whole) return 0;
    const std::size_t limit = 768 * static_cast<std::size_t>(kChannels[format.channelConfiguration]);
    Check(frame.length > 0 && frame.length <= bytes.size() && frame.length <= limit,
          "a whole frame lies inside the bytes and within 6144 bits a channel",
          [&] { return Show(frame) + " in " + std::to_string(bytes.size()); });
    const auto alone = ReadExactly(format, bytes.substr(0, frame.length));
    Check(alone.status == AacFrameStatus::Whole && alone.length == frame.length,
          "the frame alone reads as the same frame", [&] { return Show(alone) + ", was " + Show(frame); });
    // Every cut of a short frame, a few of a long one.
    const std::size_t step = frame.length > 64 ? frame.length / 16 : 1;
    for (std::size_t cut = 0; cut < frame.length; cut += step) {
        const auto part = ReadExactly(format, bytes.substr(0, cut));
        Check(part.status == AacFrameStatus::CutShort, "a frame cut anywhere reads as cut short",
              [&] { return "cut at " + std::to_string(cut) + " of " + Show(frame) + ": " + Show(part); });
    }
    return 0;
}
