#include "RecoveryReference.h"

#include "MemoryBoxes.h"
#include "Mp4Boxes.h"
#include "NalScanner.h"
#include "PictureOrder.h"
#include "SampleTableReader.h"

#include <algorithm>
#include <array>

namespace orvalen {
namespace {

FourCC ToFourCC(std::string_view type) { return {type[0], type[1], type[2], type[3]}; }

struct Track {
    FourCC handler{};
    std::uint32_t timeScale = 0;
    std::string_view descriptions; // the "stsd" box
    std::string_view entryType;
    MemoryBox entry; // the first sample entry
    std::uint32_t firstDuration = 0;
    std::uint32_t sampleSize = 0;           // 0 when each sample has its own
    std::vector<std::uint32_t> sampleSizes; // when they have their own
    std::uint64_t sampleCount = 0;
    // The range of the sizes, whether "stsz" gives one size for all or a
    // table: a track of one size is as much a track of sizes.
    std::uint32_t sampleSizeMin = 0;
    std::uint32_t sampleSizeMax = 0;
    std::uint64_t duration = 0; // of "mdhd"
    bool compositionOffsets = false;
    std::optional<std::uint64_t> mediaTime; // of an edit list of one edit
    std::vector<std::uint64_t> chunkOffsets;
    std::vector<std::uint32_t> chunkSamples;
    ReferenceTrackBoxes boxes;
};

// samples_per_chunk of "stsc" for each chunk that "stco" lists, the
// entries judged by the one rule of the sample tables.
std::optional<std::vector<std::uint32_t>> ChunkSamples(const std::vector<ChunkRun>& runs, std::size_t chunks,
                                                       std::uint64_t sampleCount) {
    if (CheckChunkRuns(runs, chunks, sampleCount) != ClipCondition::Intact) return std::nullopt;
    std::vector<std::uint32_t> samples;
    samples.reserve(chunks);
    ChunkSampleCounts perChunk(runs);
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        samples.push_back(perChunk.Next());
    return samples;
}

// The media time of an edit list ("edts", "elst") of one edit that plays
// the media at its rate from there; none for any other list or none.
std::optional<std::uint64_t> OneEditMediaTime(std::string_view trak) {
    const auto elst = Descend(trak, {"edts", "elst"});
    if (!elst) return std::nullopt;
    const auto edits = ReadEditList(*elst);
    if (!edits || edits->size() != 1) return std::nullopt;
    const Edit& edit = edits->front();
    if (!edit.mediaTime || edit.rate != 0x10000) return std::nullopt;
    return edit.mediaTime;
}

std::optional<Track> ReadTrack(std::string_view clip, std::string_view trak) {
    const auto hdlr = Descend(trak, {"mdia", "hdlr"});
    const auto mdhd = Descend(trak, {"mdia", "mdhd"});
    const auto stbl = Descend(trak, {"mdia", "minf", "stbl"});
    if (!hdlr || !mdhd || !stbl) return std::nullopt;
    const std::optional<FourCC> handler = ReadHandlerType(*hdlr);
    if (!handler) return std::nullopt;
    Track track;
    track.handler = *handler;
    const std::optional<MediaHeader> header = ReadMediaHeader(*mdhd);
    const auto tkhd = Child(trak, "tkhd");
    const auto minf = Descend(trak, {"mdia", "minf"});
    const auto dinf = Child(minf->content, "dinf");
    auto mediaHeader = Child(minf->content, "vmhd");
    if (!mediaHeader) mediaHeader = Child(minf->content, "smhd");
    if (!header || !tkhd || !dinf || !mediaHeader) return std::nullopt;
    track.duration = header->duration;
    track.boxes = {std::string(tkhd->whole), std::string(mdhd->whole), std::string(hdlr->whole),
                   std::string(mediaHeader->whole), std::string(dinf->whole)};
    track.compositionOffsets = Child(stbl->content, "ctts").has_value();
    track.mediaTime = OneEditMediaTime(trak);
    const auto stsd = Child(stbl->content, "stsd");
    const auto stts = Child(stbl->content, "stts");
    const auto stsz = Child(stbl->content, "stsz");
    const auto stsc = Child(stbl->content, "stsc");
    auto stco = Child(stbl->content, "stco");
    const bool longOffsets = !stco;
    if (longOffsets) stco = Child(stbl->content, "co64");
    if (!stsd || !stts || !stsz || !stsc || !stco) return std::nullopt;
    track.timeScale = header->timeScale;
    track.descriptions = stsd->whole;
    const std::optional<SampleDescriptions> entries = ReadSampleDescriptions(*stsd);
    if (!entries) return std::nullopt;
    track.entryType = entries->first.type;
    track.entry = entries->first;
    SampleTablesRead read = ReadSampleTables(clip, {PlacedBox(clip, *stts), PlacedBox(clip, *stsz),
                                                    PlacedBox(clip, *stsc), PlacedBox(clip, *stco), longOffsets});
    SampleTableEntries& tables = read.entries;
    if (read.condition != ClipCondition::Intact || tables.times.empty()) return std::nullopt;
    track.firstDuration = tables.times.front().delta;
    track.sampleSize = tables.sampleSize;
    track.sampleCount = tables.sampleCount;
    if (tables.sampleCount == 0) return std::nullopt;
    if (track.sampleSize == 0) {
        track.sampleSizes = std::move(tables.sampleSizes);
        const auto [smallest, largest] = std::minmax_element(track.sampleSizes.begin(), track.sampleSizes.end());
        track.sampleSizeMin = *smallest;
        track.sampleSizeMax = *largest;
    } else {
        track.sampleSizeMin = track.sampleSize;
        track.sampleSizeMax = track.sampleSize;
    }
    track.chunkOffsets = std::move(tables.chunkOffsets);
    auto samples = ChunkSamples(tables.chunkRuns, track.chunkOffsets.size(), track.sampleCount);
    if (!samples) return std::nullopt;
    track.chunkSamples = std::move(*samples);
    return track;
}

// The avcC or hvcC record's contents.
std::optional<std::string_view> ConfigurationRecord(const Track& video, VideoCoding coding) {
    const auto record = VisualEntryBox(video.entry, coding == VideoCoding::H264 ? "avcC" : "hvcC");
    if (!record) return std::nullopt;
    return record->content;
}

bool IsFixedSizeSound(std::string_view entryType) {
    constexpr std::array<std::string_view, 5> kTypes{"alaw", "ulaw", "sowt", "twos", "lpcm"};
    return std::find(kTypes.begin(), kTypes.end(), entryType) != kTypes.end();
}

// Both tracks' chunks in file order; a chunk's bytes run up to the next
// chunk, the last one's to the end of the "mdat" box.
std::vector<ReferenceChunk> ChunkLayout(const Track& video, const Track& sound, std::uint64_t dataEnd) {
    struct Placed {
        std::uint64_t offset;
        ReferenceChunk chunk;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < video.chunkOffsets.size(); ++i)
        placed.push_back({video.chunkOffsets[i], {false, video.chunkSamples[i]}});
    for (std::size_t i = 0; i < sound.chunkOffsets.size(); ++i)
        placed.push_back({sound.chunkOffsets[i], {true, sound.chunkSamples[i]}});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.offset < b.offset; });
    std::vector<ReferenceChunk> layout;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto next = i + 1 < placed.size() ? placed[i + 1].offset : dataEnd;
        auto chunk = placed[i].chunk;
        chunk.bytes = next > placed[i].offset ? next - placed[i].offset : 0;
        layout.push_back(chunk);
    }
    return layout;
}

// The track's pictures, each walked alone in the bytes its sample table
// gives it; none when one is not one whole picture there.
std::optional<std::vector<FoundPicture>> TrackPictures(std::string_view clip, const Track& video, VideoCoding coding,
                                                       int lengthSize) {
    std::vector<FoundPicture> pictures;
    const std::uint64_t count = video.sampleSize != 0 ? video.sampleCount : video.sampleSizes.size();
    std::size_t sample = 0;
    for (std::size_t chunk = 0; chunk < video.chunkOffsets.size(); ++chunk) {
        auto offset = video.chunkOffsets[chunk];
        for (std::uint32_t i = 0; i < video.chunkSamples[chunk] && sample < count; ++i, ++sample) {
            const auto size = video.sampleSize != 0 ? video.sampleSize : video.sampleSizes[sample];
            if (offset > clip.size() || clip.size() - offset < size) return std::nullopt;
            // Alone in the bytes it is walked over, a picture is whole and
            // ends at their end.
            NalScanner scanner(clip.substr(offset, size), 0, coding, lengthSize);
            auto found = scanner.NextPicture();
            if (!found || found->size != size) return std::nullopt;
            found->offset += offset;
            found->sliceOffset += offset;
            pictures.push_back(*found);
            offset += size;
        }
    }
    return pictures;
}

// How the camera makes its pictures, from the track's pictures: whether
// each is one slice with nothing after it, and which units come before the
// slice of key pictures and of the others. A walk over the cut data that
// holds to it takes no sound bytes that read as units for a part of a
// picture. Any picture that the walk does not find whole leaves the shape
// open.
PictureShape CameraPictureShape(const std::optional<std::vector<FoundPicture>>& pictures) {
    if (!pictures) return {};
    PictureShape shape{true, 0, 0};
    for (const auto& found : *pictures) {
        shape.oneSlice = shape.oneSlice && !found.afterSlice;
        (found.key ? shape.keyPrefixTypes : shape.otherPrefixTypes) |= found.prefixTypes;
    }
    return shape;
}

// The step between the order counts of the reference's pictures shown one
// after the other, when their counts give each its own place, one after
// the other (every place from the first to the last taken once); else 0.
std::int64_t ReferenceOrderStep(std::string_view clip, const std::optional<std::vector<FoundPicture>>& pictures,
                                const PictureOrderCoding& coding) {
    if (!pictures || coding.refusal != PictureOrderRefusal::None) return 0;
    PictureOrderCounter counter(coding);
    std::vector<PictureCount> counts;
    for (const auto& picture : *pictures) {
        const auto count = counter.Next(clip.substr(picture.sliceOffset, picture.sliceSize));
        if (!count) return 0;
        counts.push_back(*count);
    }
    const auto step = OrderCountStep(counts);
    const auto places = PresentationPlaces(counts, step);
    if (!places) return 0;
    auto sorted = *places;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i) return 0;
    return step;
}

} // namespace

std::optional<RecoveryReference> ReadRecoveryReference(std::string_view referenceClip) {
    std::optional<MemoryBox> movie;
    std::optional<MemoryBox> fileType;
    std::uint64_t dataEnd = 0;
    for (const auto& box : Boxes(referenceClip)) {
        if (box.type == "ftyp" && !fileType) fileType = box;
        if (box.type == "moov" && !movie) movie = box;
        if (box.type == "mdat")
            dataEnd = static_cast<std::uint64_t>(box.whole.data() - referenceClip.data()) + box.whole.size();
    }
    if (!movie || !fileType) return std::nullopt;
    const auto movieHeader = Child(movie->content, "mvhd");
    if (!movieHeader) return std::nullopt;
    std::optional<Track> video;
    std::optional<Track> sound;
    for (const auto& box : Boxes(movie->content)) {
        if (box.type != "trak") continue;
        auto track = ReadTrack(referenceClip, box.content);
        if (!track) continue;
        if (track->handler == FourCC{'v', 'i', 'd', 'e'} && !video)
            video = std::move(track);
        else if (track->handler == FourCC{'s', 'o', 'u', 'n'} && !sound)
            sound = std::move(track);
    }
    if (!video) return std::nullopt;
    RecoveryReference reference;
    const auto type = video->entryType;
    if (type == "avc1" || type == "avc3")
        reference.coding = VideoCoding::H264;
    else if (type == "hvc1" || type == "hev1")
        reference.coding = VideoCoding::H265;
    else
        return std::nullopt;
    const auto record = ConfigurationRecord(*video, reference.coding);
    if (!record) return std::nullopt;
    const auto lengthSize = ReadNalLengthSize(*record, reference.coding == VideoCoding::H265);
    // A length size of 3 is allowed by the records; 1 to 4 are all read.
    if (!lengthSize || video->timeScale == 0 || video->firstDuration == 0) return std::nullopt;
    reference.videoEntry = ToFourCC(type);
    reference.nalLengthSize = *lengthSize;
    reference.videoTimeScale = video->timeScale;
    reference.frameDuration = video->firstDuration;
    reference.videoDescriptions = std::string(video->descriptions);
    reference.videoDuration = video->duration;
    reference.videoSampleSizeMax = video->sampleSizeMax;
    const auto pictures = TrackPictures(referenceClip, *video, reference.coding, reference.nalLengthSize);
    reference.pictureShape = CameraPictureShape(pictures);
    reference.compositionOffsets = video->compositionOffsets;
    reference.videoConfiguration = std::string(*record);
    reference.videoMediaTime = video->mediaTime;
    if (reference.compositionOffsets)
        reference.orderCountStep =
            ReferenceOrderStep(referenceClip, pictures, ReadPictureOrderCoding(reference.coding, *record));
    reference.fileType = std::string(fileType->whole);
    reference.movieHeader = std::string(movieHeader->whole);
    reference.videoBoxes = video->boxes;
    if (sound) {
        reference.soundEntry = ToFourCC(sound->entryType);
        reference.soundTimeScale = sound->timeScale;
        // One size for all, given once or in a table of that one size.
        const bool oneSize = sound->sampleSizeMin == sound->sampleSizeMax;
        reference.soundSampleSize = oneSize ? sound->sampleSizeMax : 0;
        reference.soundSampleDuration = sound->firstDuration;
        reference.soundDescriptions = std::string(sound->descriptions);
        reference.soundBoxes = sound->boxes;
        reference.soundMediaTime = sound->mediaTime;
        const bool fixed = IsFixedSizeSound(sound->entryType) && oneSize;
        reference.sound = fixed ? ReferenceSound::FixedSize : ReferenceSound::VariableSize;
        reference.layout = ChunkLayout(*video, *sound, dataEnd);
    }
    return reference;
}

} // namespace orvalen
