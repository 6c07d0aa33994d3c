#pragma once
// The real clips of clips/make-clips.sh, built into the test as bytes, so
// that the test has them under Wine as natively.
#include <string>
#include <string_view>

namespace orvalen {

// ftyp at 0 (32 bytes), free at 32 (8), mdat at 40 (1274), moov at 1314
// (781): 2095 bytes.
std::string FfmpegClip();

// The same with the moov box at the front: ftyp at 0 (32), moov at 32
// (781), free at 813 (8), mdat at 821 (1274).
std::string FfmpegFastStartClip();

// The bytes of any clip in clips/, by file name.
std::string FixtureClip(std::string_view file);

} // namespace orvalen
