#include "ClipTables.h"

#include "Fragments.h"
#include "MemoryBoxes.h"
#include "StreamFormatReader.h"

#include <algorithm>
#include <limits>

namespace orvalen {
namespace {

constexpr std::string_view kVideo = "vide";
constexpr std::string_view kSound = "soun";
// A sample entry's fields up to a sound entry's sample rate, as the
// reader of the stream format reads them.
constexpr std::size_t kSampleEntryFields = 28;

bool KnownCodec(std::string_view handler, std::string_view codec) {
    if (handler == kVideo) return codec == "avc1" || codec == "avc3" || codec == "hvc1" || codec == "hev1";
    return handler == kSound && (codec == "mp4a" || codec == "Opus");
}

// Sound that an MP4 video cannot carry as the camera wrote it, which
// ffmpeg's AAC encoder reads: G.711 and uncompressed PCM.
bool EncodableSound(std::string_view handler, std::string_view codec) {
    if (handler != kSound) return false;
    constexpr std::string_view kCodecs[] = {"alaw", "ulaw", "sowt", "twos", "lpcm", "raw ", "in24", "in32", "fl32", "fl64"};
    return std::find(std::begin(kCodecs), std::end(kCodecs), codec) != std::end(kCodecs);
}

// The time scale, which both versions of "mvhd" and "mdhd" keep after
// their creation and modification times.
std::optional<std::uint32_t> TimeScaleOf(const MemoryBox& header) {
    const auto read = ReadMediaHeader(header);
    if (!read || read->timeScale == 0) return std::nullopt;
    return read->timeScale;
}

// "edts/elst": none, or one edit that plays the media at its own rate from
// a point in it.
bool ReadEdit(std::string_view track, TrackTables& tables) {
    const auto edits = Child(track, "edts");
    if (!edits) return true;
    const auto list = Child(edits->content, "elst");
    if (!list) return false;
    const auto entries = ReadEditList(*list);
    if (!entries || entries->size() != 1) return false;
    const Edit& edit = entries->front();
    if (!edit.mediaTime || edit.rate != 0x00010000) return false;
    tables.edited = true;
    tables.editStart = *edit.mediaTime;
    tables.editDuration = edit.duration;
    return true;
}

bool ReadSync(std::string_view sampleTable, TrackTables& tables) {
    const auto sync = Child(sampleTable, "stss");
    if (!sync) return true;
    tables.allSync = false;
    return ReadSyncSamples(*sync, tables.samples.sampleCount, tables.syncSamples) == ClipCondition::Intact;
}

bool ReadCompositions(std::string_view sampleTable, TrackTables& tables) {
    const auto offsets = Child(sampleTable, "ctts");
    if (!offsets) return true;
    CompositionOffsets read;
    if (ReadCompositionRuns(*offsets, tables.samples.sampleCount, read) != ClipCondition::Intact) return false;
    tables.compositionVersion = read.version;
    tables.compositions = std::move(read.runs);
    tables.compositionCount = tables.compositions.size();
    return true;
}

// The tables agree: as many samples timed as sized as held by the chunks,
// and every chunk's bytes inside the file. Widens [start, end) to the
// chunks' data.
bool CheckSamples(TrackTables& tables, std::uint64_t fileSize, std::uint64_t& start, std::uint64_t& end) {
    const SampleTableEntries& samples = tables.samples;
    std::uint64_t timed = 0;
    for (const TimeRun& run : samples.times) {
        timed += run.count;
        tables.mediaDuration += std::uint64_t{run.count} * run.delta;
    }
    if (timed != samples.sampleCount) return false;
    if (CheckChunkRuns(samples.chunkRuns, samples.chunkOffsets.size(), samples.sampleCount) != ClipCondition::Intact)
        return false;
    // A join needs chunks to copy.
    if (samples.chunkOffsets.empty()) return false;
    ChunkSampleCounts perChunk(samples.chunkRuns);
    std::uint64_t sample = 0;
    for (std::uint64_t chunk = 1; chunk <= samples.chunkOffsets.size(); ++chunk) {
        const std::uint64_t count = perChunk.Next();
        std::uint64_t bytes = 0;
        if (samples.sampleSize != 0) {
            bytes = count * samples.sampleSize;
        } else {
            for (std::uint64_t i = 0; i < count; ++i)
                bytes += samples.sampleSizes[sample + i];
        }
        const std::uint64_t offset = samples.chunkOffsets[chunk - 1];
        if (offset > fileSize || bytes > fileSize - offset) return false;
        start = std::min(start, offset);
        end = std::max(end, offset + bytes);
        sample += count;
    }
    return true;
}

// The handler type of a "trak" box.
std::optional<FourCC> TrackHandler(const MemoryBox& track) {
    const auto media = Child(track.content, "mdia");
    if (!media) return std::nullopt;
    const auto handler = Child(media->content, "hdlr");
    if (!handler) return std::nullopt;
    return ReadHandlerType(*handler);
}

// A track the join leaves out still has the boxes and tables that the
// counts of the clip's media read (its media header, handler and sample
// tables, which agree), and with `beyondEnd` refused its first and last
// chunk in the file: a clip whose other tracks are damaged is no clip the
// console can verify a video of.
bool LeftOutTrackReadable(std::string_view movie, const MemoryBox& track, std::uint64_t fileSize,
                          SamplesBeyondEnd beyondEnd) {
    // "tkhd" up to its track id, after the times of its version.
    const auto header = Child(track.content, "tkhd");
    if (!header || header->content.empty()) return false;
    if (header->content.size() < (header->content.front() == 1 ? 24u : 16u)) return false;
    const auto media = Child(track.content, "mdia");
    if (!media) return false;
    const auto mediaHeader = Child(media->content, "mdhd");
    const auto info = Child(media->content, "minf");
    if (!mediaHeader || !info || !TimeScaleOf(*mediaHeader)) return false;
    const auto sampleTable = Child(info->content, "stbl");
    if (!sampleTable) return false;
    SampleTableBoxes boxes;
    const auto times = Child(sampleTable->content, "stts");
    const auto sizes = Child(sampleTable->content, "stsz");
    const auto chunks = Child(sampleTable->content, "stsc");
    auto offsets = Child(sampleTable->content, "stco");
    if (!offsets) {
        offsets = Child(sampleTable->content, "co64");
        boxes.largeOffsets = true;
    }
    if (!times || !sizes || !chunks || !offsets) return false;
    boxes.times = PlacedBox(movie, *times);
    boxes.sizes = PlacedBox(movie, *sizes);
    boxes.chunks = PlacedBox(movie, *chunks);
    boxes.offsets = PlacedBox(movie, *offsets);
    const SampleTablesRead read = ReadSampleTables(movie, boxes);
    if (read.condition != ClipCondition::Intact) return false;
    const SampleTableEntries& samples = read.entries;
    std::uint64_t timed = 0;
    for (const TimeRun& run : samples.times)
        timed += run.count;
    if (timed != samples.sampleCount) return false;
    if (CheckChunkRuns(samples.chunkRuns, samples.chunkOffsets.size(), samples.sampleCount) != ClipCondition::Intact)
        return false;
    if (beyondEnd == SamplesBeyondEnd::Refused && !samples.chunkOffsets.empty() &&
        (samples.chunkOffsets.front() >= fileSize || samples.chunkOffsets.back() >= fileSize))
        return false;
    // Samples of one size cannot state more bytes than a file holds; so
    // bounded, the track is read sample by sample as the one index of the
    // clip reads it.
    if (samples.sampleSize != 0 && samples.sampleCount > fileSize / samples.sampleSize) return false;
    ClipBytes bytes(movie);
    const Box moov = PlacedBox(movie, *Child(movie, "moov"));
    TrackSamples indexed;
    return ReadMovieTrack(bytes, PlacedBox(movie, track), moov.End(), indexed) == ClipCondition::Intact;
}

// The chunks' sample counts one by one, from the runs of "stsc" (which
// CheckChunkRuns has found to agree with the chunks and samples).
std::vector<std::uint32_t> PerChunk(const SampleTableEntries& samples) {
    std::vector<std::uint32_t> counts;
    ChunkSampleCounts perChunk(samples.chunkRuns);
    for (std::size_t chunk = 0; chunk < samples.chunkOffsets.size(); ++chunk)
        counts.push_back(static_cast<std::uint32_t>(perChunk.Next()));
    return counts;
}

template <typename Run> void KeepRuns(std::vector<Run>& runs, std::uint64_t samples) {
    std::vector<Run> kept;
    for (const Run& run : runs) {
        if (samples == 0) break;
        Run part = run;
        part.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(run.count, samples));
        samples -= part.count;
        kept.push_back(part);
    }
    runs = std::move(kept);
}

// A clip cut short lists samples whose data the file no longer holds: its
// tables keep the samples before the first of the track that does not lie
// wholly in the file, as a reader that stops at the file's end plays them.
void KeepWholeSamples(TrackTables& tables, std::uint64_t fileSize) {
    SampleTableEntries& samples = tables.samples;
    if (CheckChunkRuns(samples.chunkRuns, samples.chunkOffsets.size(), samples.sampleCount) != ClipCondition::Intact)
        return; // refused by CheckSamples
    if (samples.sampleSize == 0 && samples.sampleSizes.size() < samples.sampleCount) return;
    std::vector<std::uint32_t> counts = PerChunk(samples);
    std::uint64_t sample = 0;
    std::size_t chunk = 0;
    std::uint32_t inLastChunk = 0;
    bool cut = false;
    for (; chunk < counts.size() && !cut; ++chunk) {
        std::uint64_t offset = samples.chunkOffsets[chunk];
        for (std::uint32_t i = 0; i < counts[chunk]; ++i) {
            const std::uint64_t size = samples.sampleSize != 0 ? samples.sampleSize : samples.sampleSizes[sample];
            if (offset > fileSize || size > fileSize - offset) {
                cut = true;
                inLastChunk = i;
                break;
            }
            offset += size;
            ++sample;
        }
    }
    if (!cut) return;
    // `chunk` is one past the chunk that holds the first sample cut off.
    counts.resize(inLastChunk != 0 ? chunk : chunk - 1);
    if (inLastChunk != 0) counts.back() = inLastChunk;
    samples.chunkOffsets.resize(counts.size());
    samples.chunkRuns.clear();
    for (std::size_t c = 0; c < counts.size(); ++c)
        if (samples.chunkRuns.empty() || samples.chunkRuns.back().samplesPerChunk != counts[c])
            samples.chunkRuns.push_back({static_cast<std::uint32_t>(c + 1), counts[c]});
    samples.sampleCount = static_cast<std::uint32_t>(sample);
    if (samples.sampleSize == 0) samples.sampleSizes.resize(sample);
    KeepRuns(samples.times, sample);
    KeepRuns(tables.compositions, sample);
    tables.compositionCount = tables.compositions.size();
    std::erase_if(tables.syncSamples, [sample](std::uint32_t s) { return s > sample; });
}

// The track's tables; none when the join does not know its form, and then
// `encodable` tells whether it is sound that ffmpeg can encode for the join.
std::optional<TrackTables> ReadTrack(std::string_view movie, const MemoryBox& track, std::uint64_t fileSize,
                                     SamplesBeyondEnd beyondEnd, std::uint64_t& start, std::uint64_t& end,
                                     bool& encodable) {
    encodable = false;
    TrackTables tables;
    const auto header = Child(track.content, "tkhd");
    const auto media = Child(track.content, "mdia");
    if (!header || !media) return std::nullopt;
    const auto mediaHeader = Child(media->content, "mdhd");
    const auto handler = Child(media->content, "hdlr");
    const auto info = Child(media->content, "minf");
    if (!mediaHeader || !handler || !info) return std::nullopt;
    const std::optional<FourCC> handlerRead = ReadHandlerType(*handler);
    if (!handlerRead) return std::nullopt;
    tables.handler = *handlerRead;
    const std::string_view handlerType(tables.handler.data(), tables.handler.size());
    if (handlerType != kVideo && handlerType != kSound) return std::nullopt;
    const auto infoHeader = Child(info->content, handlerType == kVideo ? "vmhd" : "smhd");
    const auto dataInfo = Child(info->content, "dinf");
    const auto sampleTable = Child(info->content, "stbl");
    if (!infoHeader || !dataInfo || !sampleTable) return std::nullopt;
    const auto descriptions = Child(sampleTable->content, "stsd");
    if (!descriptions) return std::nullopt;
    const std::optional<SampleDescriptions> entries = ReadSampleDescriptions(*descriptions);
    if (!entries || entries->count != 1) return std::nullopt;
    // An entry too short for the fields that the check reads of it (the
    // picture's size, the sound's channels and rate) is damaged to the check.
    if (entries->first.content.size() < kSampleEntryFields) return std::nullopt;
    if (!KnownCodec(handlerType, entries->first.type)) {
        encodable = EncodableSound(handlerType, entries->first.type);
        return std::nullopt;
    }
    std::copy_n(entries->first.type.data(), tables.codec.size(), tables.codec.begin());
    const auto scale = TimeScaleOf(*mediaHeader);
    if (!scale) return std::nullopt;
    tables.timeScale = *scale;
    tables.trackHeader = header->whole;
    tables.mediaHeader = mediaHeader->whole;
    tables.handlerBox = handler->whole;
    tables.mediaInfoHeader = infoHeader->whole;
    tables.dataInfo = dataInfo->whole;
    tables.descriptions = descriptions->whole;
    if (!ReadEdit(track.content, tables)) return std::nullopt;

    SampleTableBoxes boxes;
    const auto times = Child(sampleTable->content, "stts");
    const auto sizes = Child(sampleTable->content, "stsz");
    const auto chunks = Child(sampleTable->content, "stsc");
    auto offsets = Child(sampleTable->content, "stco");
    if (!offsets) {
        offsets = Child(sampleTable->content, "co64");
        boxes.largeOffsets = true;
    }
    if (!times || !sizes || !chunks || !offsets) return std::nullopt;
    boxes.times = PlacedBox(movie, *times);
    boxes.sizes = PlacedBox(movie, *sizes);
    boxes.chunks = PlacedBox(movie, *chunks);
    boxes.offsets = PlacedBox(movie, *offsets);
    SampleTablesRead read = ReadSampleTables(movie, boxes);
    if (read.condition != ClipCondition::Intact) return std::nullopt;
    tables.samples = std::move(read.entries);
    if (!ReadSync(sampleTable->content, tables) || !ReadCompositions(sampleTable->content, tables))
        return std::nullopt;
    if (beyondEnd == SamplesBeyondEnd::LeftOut) KeepWholeSamples(tables, fileSize);
    tables.chunkCount = tables.samples.chunkOffsets.size();
    if (!CheckSamples(tables, fileSize, start, end)) return std::nullopt;
    return tables;
}

} // namespace

void ShedSampleEntries(ClipTables& clip) {
    for (TrackTables& track : clip.tracks) {
        std::vector<std::uint32_t>().swap(track.samples.sampleSizes);
        std::vector<CompositionRun>().swap(track.compositions);
        std::vector<std::uint64_t>().swap(track.samples.chunkOffsets);
    }
}

namespace {

// The clip's tables; with `soundOnly`, those of a file of one sound track
// and no pictures (a clip's encoded sound, which no camera wrote and so no
// check of the camera's clips reads).
std::optional<ClipTables> TablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize,
                                   SamplesBeyondEnd beyondEnd, bool soundOnly) {
    const auto moov = Child(movie, "moov");
    const auto ftyp = Child(fileType, "ftyp");
    if (!moov || !ftyp) return std::nullopt;
    ClipTables clip;
    clip.fileType = ftyp->whole;
    clip.fileSize = fileSize;
    clip.dataStart = fileSize;
    const auto header = Child(moov->content, "mvhd");
    if (!header) return std::nullopt;
    const auto scale = TimeScaleOf(*header);
    if (!scale) return std::nullopt;
    clip.movieHeader = header->whole;
    clip.movieTimeScale = *scale;
    std::size_t videos = 0;
    std::size_t sounds = 0;
    bool leftOut = false;
    // The check reads a clip whose "moov" box its boxes do not tile as
    // damaged, and so does the one index of its samples.
    const auto boxes = TilingBoxes(moov->content);
    if (!boxes) return std::nullopt;
    for (const MemoryBox& box : *boxes) {
        // Fragments hold samples that these tables do not list.
        if (box.type == "mvex") return std::nullopt;
    }
    for (const MemoryBox& box : *boxes) {
        if (box.type != "trak") continue;
        // The join keeps the first picture track and the first sound track,
        // as ffmpeg's command maps them; a timecode or text track, or a
        // further sound track, is left out, its data unreferenced.
        const std::optional<FourCC> handler = TrackHandler(box);
        if (!handler) return std::nullopt;
        const std::string_view handlerType(handler->data(), handler->size());
        std::size_t& kept = handlerType == kVideo ? videos : sounds;
        if ((handlerType != kVideo && handlerType != kSound) || kept != 0) {
            if (!LeftOutTrackReadable(movie, box, fileSize, beyondEnd)) return std::nullopt;
            leftOut = true;
            continue;
        }
        bool encodable = false;
        auto track = ReadTrack(movie, box, fileSize, beyondEnd, clip.dataStart, clip.dataEnd, encodable);
        if (!track && encodable && !soundOnly) {
            // G.711 or PCM: the clip's sound comes from what ffmpeg encodes
            // of it, its track named by the clip's own track header.
            clip.soundToEncode = true;
            if (const auto trackHeader = Child(box.content, "tkhd")) clip.soundTrackHeader = trackHeader->whole;
            kept += 1;
            continue;
        }
        if (!track) return std::nullopt;
        kept += 1;
        clip.tracks.push_back(std::move(*track));
    }
    if (videos != (soundOnly ? 0u : 1u) || clip.dataEnd <= clip.dataStart) return std::nullopt;
    if (soundOnly && sounds != 1) return std::nullopt;
    // The check reads every track's sample description; the tracks read
    // here follow its rule for their entries, a track left out is read by
    // the check's own reader.
    if (leftOut) {
        ClipBytes bytes(movie);
        if (ReadStreamFormat(bytes, PlacedBox(movie, *moov)).condition != ClipCondition::Intact) return std::nullopt;
    }
    return clip;
}

} // namespace

std::optional<ClipTables> ClipTablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize,
                                       SamplesBeyondEnd beyondEnd) {
    return TablesOf(fileType, movie, fileSize, beyondEnd, false);
}

std::optional<ClipTables> SoundTablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize,
                                        SamplesBeyondEnd beyondEnd) {
    return TablesOf(fileType, movie, fileSize, beyondEnd, true);
}

std::optional<ClipTables> WithEncodedSound(ClipTables clip, const ClipTables& sound) {
    if (!clip.soundToEncode || sound.tracks.size() != 1 || sound.movieTimeScale == 0) return std::nullopt;
    TrackTables track = sound.tracks.front();
    if (std::string_view(track.handler.data(), 4) != kSound) return std::nullopt;
    // The edit shows the sound from the end of the encoder's priming for
    // as long as ffmpeg timed it, in the sound file's movie time scale.
    if (track.edited) {
        const std::uint64_t duration = track.editDuration;
        const std::uint64_t from = sound.movieTimeScale;
        const std::uint64_t to = clip.movieTimeScale;
        track.editDuration = duration / from * to + (duration % from * to + from / 2) / from;
    }
    // The clip's number for its sound track, which no other of its tracks
    // has and its "mvhd" counts.
    if (clip.soundTrackHeader.empty()) return std::nullopt;
    track.trackHeader = clip.soundTrackHeader;
    track.inSoundFile = true;
    clip.tracks.push_back(std::move(track));
    clip.soundToEncode = false;
    clip.soundFile = SoundFileData{sound.fileSize, sound.dataStart, sound.dataEnd};
    return clip;
}

} // namespace orvalen
