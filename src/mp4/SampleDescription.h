#pragma once
// What a track's sample description ("stsd") tells a decoder, apart from
// what its encoder measured of one clip's own bit rates.
#include "StreamFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// The "stsd" box, whole, with the buffer size and bit rates of each
// entry's "btrt" box and of the decoder configuration of its "esds" box
// (also inside a QuickTime "wave" box) set to zero: they differ from clip
// to clip of one camera, and two clips whose descriptions are the same
// but for them decode alike. The entries are walked as boxes, each after
// the fields of its kind (`handler`: "vide" or "soun"); anything that does
// not read as such is left as it stands.
std::string DecoderDescription(std::string_view descriptions, const FourCC& handler);

// The AudioSpecificConfig of an "stsd" box whose first entry is "mp4a":
// the DecoderSpecificInfo of its "esds" box's decoder configuration; none
// when the box does not read so.
std::optional<std::string_view> ReadAudioSpecificConfig(std::string_view descriptions);

} // namespace orvalen
