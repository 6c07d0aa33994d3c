#pragma once
// What a join needs of one clip: its boxes that the joined video reuses,
// and every track's sample tables as they stand, with where its samples'
// data lie in the file. Only the forms a join by itself knows are read:
// its first H.264 or H.265 picture track and its first sound track, if
// AAC or Opus, each with one sample description and at most one edit; any
// other clip is none. G.711 or PCM sound, which an MP4 video cannot carry as
// the camera wrote it, is left out of the tables and named: the join takes
// the clip's sound from the AAC that ffmpeg encodes of it
// (WithEncodedSound), a file of its own whose data the video holds after
// the clip's.
#include "SampleTableReader.h"
#include "StreamFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

struct TrackTables {
    FourCC handler{}; // "vide" or "soun"
    FourCC codec{};   // the type of its one sample entry: "avc1", "mp4a", "Opus", ...
    // Whole boxes, as the clip holds them.
    std::string trackHeader;     // "tkhd"
    std::string mediaHeader;     // "mdhd"
    std::string handlerBox;      // "hdlr"
    std::string mediaInfoHeader; // "vmhd" or "smhd"
    std::string dataInfo;        // "dinf"
    std::string descriptions;    // "stsd"
    std::uint32_t timeScale = 0;
    // The one edit of "elst": where in the media the presentation starts,
    // and for how long it lasts in the movie's time scale.
    bool edited = false;
    std::uint64_t editStart = 0;
    std::uint64_t editDuration = 0;
    SampleTableEntries samples;
    std::uint64_t chunkCount = 0; // of samples.chunkOffsets, kept when they are shed
    // "stss"; every sample is a key frame without one.
    bool allSync = true;
    std::vector<std::uint32_t> syncSamples;
    std::uint8_t compositionVersion = 0;
    std::vector<CompositionRun> compositions; // "ctts", empty without one
    std::uint64_t compositionCount = 0;       // its entries, kept when they are shed
    std::uint64_t mediaDuration = 0;          // every sample's duration together
    // Its chunks lie in the clip's encoded sound (ClipTables::soundFile),
    // not in the clip.
    bool inSoundFile = false;
};

// The file of a clip's encoded sound: its size, and where its samples lie.
struct SoundFileData {
    std::uint64_t fileSize = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t dataEnd = 0;
};

struct ClipTables {
    std::string fileType;    // "ftyp"
    std::string movieHeader; // "mvhd"
    std::uint32_t movieTimeScale = 0;
    std::vector<TrackTables> tracks; // in the order of the "moov" box
    std::uint64_t fileSize = 0;
    // Where the samples' data lie, from the first chunk's start to the
    // last byte of any chunk.
    std::uint64_t dataStart = 0;
    std::uint64_t dataEnd = 0;
    // G.711 or PCM sound, left out of `tracks` until it is encoded to AAC;
    // its bytes stay in the clip's data, indexed by nothing.
    bool soundToEncode = false;
    std::string soundTrackHeader; // its "tkhd", which the encoded track takes: its track's number is free
    // Once it is: where the sound track's samples lie in that file.
    std::optional<SoundFileData> soundFile;
};

// Frees what a clip's tables hold per sample or chunk (the sizes of
// "stsz", the entries of "ctts", the chunk offsets), keeping their counts:
// the clips of a day hold them only while the "moov" box is written, one
// clip at a time.
void ShedSampleEntries(ClipTables& clip);

// What the tables make of samples whose data lie past the file's end:
// they refuse the clip, or, for a clip cut short, keep each track's samples
// up to the first that is not whole.
enum class SamplesBeyondEnd { Refused, LeftOut };

// The tables of a clip from its "ftyp" and "moov" boxes, or none when the
// clip is of a form that a join by itself does not know (fragments, other
// codecs, several edits), or its tables disagree with one another or with
// its size. Only the first picture track and the first sound track are
// read; other tracks (timecode, text, a second sound track) are left out.
std::optional<ClipTables> ClipTablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize,
                                       SamplesBeyondEnd beyondEnd = SamplesBeyondEnd::Refused);

// The tables of a file that holds one AAC sound track and nothing else, as
// ffmpeg writes a clip's encoded sound; none for any other.
std::optional<ClipTables> SoundTablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize,
                                        SamplesBeyondEnd beyondEnd = SamplesBeyondEnd::Refused);

// The clip's tables with its encoded sound's track added after its own,
// that track's chunks in the sound's file and its edit in the clip's movie
// time scale; none when `sound` is no such file's or the clip has none to
// encode.
std::optional<ClipTables> WithEncodedSound(ClipTables clip, const ClipTables& sound);

} // namespace orvalen
