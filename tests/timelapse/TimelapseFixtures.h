#pragma once
// The streams of streams/make-streams.sh, built into the test as bytes, so
// that the tests read them under Wine as natively.
#include <string>
#include <string_view>

namespace orvalen {

// The bytes of a stream in tests/timelapse/streams/, by file name.
std::string TimelapseStream(std::string_view file);

} // namespace orvalen
