#pragma once
// A test double of the clip check on a slow device (a memory card in a USB
// reader, a share over Wi-Fi): the same calls as CheckClip makes on this
// host, with a wait added before the open and before every read, as such a
// device adds a round trip to each. Only the benchmark uses it.
#include "ClipCheck.h"

#include <chrono>
#include <string>

namespace orvalen {

ClipCheckResult CheckClipOnSlowDevice(const std::u16string& path, std::chrono::microseconds perRequest);

} // namespace orvalen
