#pragma once
// Which sound a joined MP4 video can take over by stream copy. ffmpeg's MP4
// writer has no sample entry for G.711 and plain PCM sound: given such a
// track to copy, it refuses the whole video ("Could not find tag for codec
// pcm_alaw in stream #1, codec not currently supported in container") and
// writes nothing, not even the pictures. Many cameras record such sound, so
// for them the sound is converted to AAC while the pictures are still copied.
#include "StreamFormat.h"

#include <cstdint>

namespace orvalen {

// The sound sample entries (the codec of a "soun" track) that the release's
// ffmpeg.exe refuses to copy into an MP4 video: "alaw", "ulaw", "sowt",
// "twos", "lpcm", "in24", "in32", "fl32", "fl64", "raw ".
bool Mp4RefusesSoundCopy(const FourCC& codec);

// Whether a video of this format has its sound converted: one of its sound
// tracks is one that the MP4 writer refuses to copy. A video without a
// format (nullptr) is copied, as every video was before formats were read.
bool NeedsSoundConversion(const StreamFormat* format);

// The AAC bit rate, in kbit/s, of a video of this format whose sound is
// converted, from the sampling rate and channel count of its first sound
// track that is refused.
std::uint32_t ConvertedSoundKbps(const StreamFormat* format);

} // namespace orvalen
