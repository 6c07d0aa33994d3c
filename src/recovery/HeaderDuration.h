#pragma once
// The duration of a movie, media or track header ("mvhd", "mdhd", "tkhd")
// copied from a clip into a movie written anew: a rebuilt clip's, or a
// joined video's, whose day of 90 kHz pictures outgrows 32 bits.
#include <cstdint>
#include <string>

namespace orvalen {

// The box with its duration set. A version 0 box whose duration does not
// fit its 32 bits is written as version 1, its creation and modification
// times widened to 64 bits, as the format lays out long times; the other
// fields stay as they were.
std::string WithDuration(std::string box, std::uint64_t duration);

} // namespace orvalen
