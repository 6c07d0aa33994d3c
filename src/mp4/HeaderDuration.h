#pragma once
// The duration of a movie, media or track header ("mvhd", "mdhd", "tkhd")
// copied from a clip into a movie written anew: a rebuilt clip's, or a
// joined video's, whose day of 90 kHz pictures outgrows 32 bits.
#include "BoxWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// Writes the box with its duration set. A version 0 box whose duration does
// not fit its 32 bits is written as version 1, its creation and
// modification times widened to 64 bits, as the format lays out long
// times; the other fields stay as they were. `id`, where given, is written
// as the track ID of "tkhd" and as the next track ID of "mvhd". A box too
// short to hold its fields is copied as it is.
void WriteHeader(BoxWriter& out, std::string_view box, std::uint64_t duration,
                 std::optional<std::uint32_t> id = std::nullopt);

// The same box's bytes.
std::string WithDuration(std::string_view box, std::uint64_t duration);

} // namespace orvalen
