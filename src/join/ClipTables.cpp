#include "ClipTables.h"

#include "MemoryBoxes.h"

#include <algorithm>
#include <limits>

namespace orvalen {
namespace {

constexpr std::string_view kVideo = "vide";
constexpr std::string_view kSound = "soun";

bool KnownCodec(std::string_view handler, std::string_view codec) {
    if (handler == kVideo) return codec == "avc1" || codec == "avc3" || codec == "hvc1" || codec == "hev1";
    return handler == kSound && codec == "mp4a";
}

std::uint32_t Field32(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(Field(bytes, offset, 4).value_or(0));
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
    const auto count = Field(sync->content, 4, 4);
    if (!count || (sync->content.size() - 8) / 4 < *count) return false;
    tables.allSync = false;
    tables.syncSamples.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint32_t sample = Field32(sync->content, 8 + 4 * i);
        if (sample == 0 || sample > tables.samples.sampleCount) return false;
        tables.syncSamples.push_back(sample);
    }
    return true;
}

bool ReadCompositions(std::string_view sampleTable, TrackTables& tables) {
    const auto offsets = Child(sampleTable, "ctts");
    if (!offsets) return true;
    const auto version = Field(offsets->content, 0, 1);
    const auto count = Field(offsets->content, 4, 4);
    if (!version || *version > 1 || !count || (offsets->content.size() - 8) / 8 < *count) return false;
    tables.compositionVersion = static_cast<std::uint8_t>(*version);
    std::uint64_t samples = 0;
    tables.compositions.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        const CompositionRun run{Field32(offsets->content, 8 + 8 * i), Field32(offsets->content, 12 + 8 * i)};
        samples += run.count;
        tables.compositions.push_back(run);
    }
    tables.compositionCount = tables.compositions.size();
    return samples == tables.samples.sampleCount;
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
    if (timed != samples.sampleCount || samples.chunkRuns.empty() || samples.chunkRuns.front().firstChunk != 1)
        return false;
    std::uint64_t sample = 0;
    std::size_t run = 0;
    for (std::uint64_t chunk = 1; chunk <= samples.chunkOffsets.size(); ++chunk) {
        while (run + 1 < samples.chunkRuns.size() && samples.chunkRuns[run + 1].firstChunk <= chunk) {
            ++run;
            if (samples.chunkRuns[run].firstChunk <= samples.chunkRuns[run - 1].firstChunk) return false;
        }
        const std::uint64_t count = samples.chunkRuns[run].samplesPerChunk;
        if (count == 0 || count > samples.sampleCount - sample) return false;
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
    // Runs that name chunks past the last are not what a writer leaves.
    if (run + 1 != samples.chunkRuns.size()) return false;
    return sample == samples.sampleCount;
}

std::optional<TrackTables> ReadTrack(std::string_view movie, const MemoryBox& track, std::uint64_t fileSize,
                                     std::uint64_t& start, std::uint64_t& end) {
    TrackTables tables;
    const auto header = Child(track.content, "tkhd");
    const auto media = Child(track.content, "mdia");
    if (!header || !media) return std::nullopt;
    const auto mediaHeader = Child(media->content, "mdhd");
    const auto handler = Child(media->content, "hdlr");
    const auto info = Child(media->content, "minf");
    if (!mediaHeader || !handler || !info || handler->content.size() < 12) return std::nullopt;
    const std::string_view handlerType = handler->content.substr(8, 4);
    if (handlerType != kVideo && handlerType != kSound) return std::nullopt;
    std::copy(handlerType.begin(), handlerType.end(), tables.handler.begin());
    const auto infoHeader = Child(info->content, handlerType == kVideo ? "vmhd" : "smhd");
    const auto dataInfo = Child(info->content, "dinf");
    const auto sampleTable = Child(info->content, "stbl");
    if (!infoHeader || !dataInfo || !sampleTable) return std::nullopt;
    const auto descriptions = Child(sampleTable->content, "stsd");
    if (!descriptions || Field(descriptions->content, 4, 4) != 1 || descriptions->content.size() < 16)
        return std::nullopt;
    if (!KnownCodec(handlerType, descriptions->content.substr(12, 4))) return std::nullopt;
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
    tables.chunkCount = tables.samples.chunkOffsets.size();
    if (!CheckSamples(tables, fileSize, start, end)) return std::nullopt;
    if (!ReadSync(sampleTable->content, tables) || !ReadCompositions(sampleTable->content, tables))
        return std::nullopt;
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

std::optional<ClipTables> ClipTablesOf(std::string_view fileType, std::string_view movie, std::uint64_t fileSize) {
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
    for (const MemoryBox& box : Boxes(moov->content)) {
        // Fragments hold samples that these tables do not list.
        if (box.type == "mvex") return std::nullopt;
        if (box.type != "trak") continue;
        auto track = ReadTrack(movie, box, fileSize, clip.dataStart, clip.dataEnd);
        if (!track) return std::nullopt;
        (std::string_view(track->handler.data(), 4) == kVideo ? videos : sounds) += 1;
        clip.tracks.push_back(std::move(*track));
    }
    if (videos != 1 || sounds > 1 || clip.dataEnd <= clip.dataStart) return std::nullopt;
    return clip;
}

} // namespace orvalen
