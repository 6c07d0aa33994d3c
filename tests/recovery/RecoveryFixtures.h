#pragma once
// The clips of clips/make-clips.sh, built into the test as bytes, so that
// the in-memory tests have them under Wine as natively.
#include <string>
#include <string_view>

namespace orvalen {

// The bytes of a clip in tests/recovery/clips/, by file name.
std::string RecoveryClip(std::string_view file);

} // namespace orvalen
