#pragma once
// How many times faster than the video a time-lapse runs, as the console's
// option names it: "60x", "600x".
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalen {

// The largest speed taken: a day at it still lasts about a second.
inline constexpr std::uint32_t kLargestTimelapseSpeed = 100000;

// A whole number from 1 to kLargestTimelapseSpeed followed by "x"; none
// for anything else.
std::optional<std::uint32_t> ParseTimelapseSpeed(std::u16string_view text);

} // namespace orvalen
