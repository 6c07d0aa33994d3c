// Check of the one index of a clip's samples and of the join planned from
// it, over any "moov" box: the clip is laid out as cameras and ffmpeg
// write it ("ftyp", "free", "mdat", "moov"), the "moov" box's bytes as the
// input gives them, the "mdat" box's contents a known pattern. Whatever
// the bytes, the check of a clip that is not fragmented reads them without
// a crash; the join's tables of a clip list no sample outside the file and the very
// samples that the one index reads (ReadClipSamples); and the video
// planned from one to three of the clips holds, track by track, exactly
// the clips' samples, byte for byte, as the one index reads the written
// video back. The index itself lists every sample a track's tables state,
// also past the file's end (a clip cut short states them all), and a few
// bytes of tables can state 2^32 samples of one size: it and the media
// counts, which read a clip that does not end where its boxes say through
// it, read a clip here only once the join's tables put all its samples
// inside the file. So does the check of a fragmented clip, for the
// samples that its "moov" box's own tables state.
// The join's tables keep the first picture and the first sound track, and
// of a clip cut short (the file read as if it ended half-way through its
// "mdat" box) each track's samples up to the first that is not whole.
// The input: an options byte (how many clips, whether the clip is read cut
// short, whether blocks are shared),
// the size of the "mdat" box's contents (16 bits), the "ftyp" box's size
// (16 bits) and bytes (its header set to what they are), then the "moov"
// box whole.
#include "ClipSamples.h"
#include "ClipTables.h"
#include "MediaCounts.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "JoinPlan.h"
#include "JoinedMovie.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

std::string BigEndian(std::uint64_t value, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

std::string Take(FuzzInput& in, std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && !in.Empty())
        bytes.push_back(static_cast<char>(in.Byte()));
    return bytes;
}

std::string Rest(FuzzInput& in) {
    std::string bytes;
    while (!in.Empty())
        bytes.push_back(static_cast<char>(in.Byte()));
    return bytes;
}

// The samples of a track as the join's tables list them, chunk after
// chunk: where each lies and how large it is.
std::vector<ClipSample> TableSamplesOf(const TrackTables& track) {
    const SampleTableEntries& tables = track.samples;
    std::vector<ClipSample> samples;
    std::size_t run = 0;
    std::uint64_t sample = 0;
    for (std::uint64_t chunk = 1; chunk <= tables.chunkOffsets.size(); ++chunk) {
        while (run + 1 < tables.chunkRuns.size() && tables.chunkRuns[run + 1].firstChunk <= chunk)
            ++run;
        std::uint64_t at = tables.chunkOffsets[chunk - 1];
        for (std::uint32_t i = 0; i < tables.chunkRuns[run].samplesPerChunk; ++i, ++sample) {
            const std::uint32_t size = tables.sampleSize != 0 ? tables.sampleSize : tables.sampleSizes[sample];
            samples.push_back({at, size, 0});
            at += size;
        }
    }
    return samples;
}

std::string Describe(const std::vector<ClipSample>& samples) {
    std::string text;
    for (const ClipSample& sample : samples)
        text += std::to_string(sample.offset) + "+" + std::to_string(sample.size) + " ";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t options = in.Byte();
    const std::size_t clipCount = 1 + options % 3;
    const std::uint64_t shareBlock = (options & 0x80) != 0 ? 4096 : 0;
    const bool cutShort = (options & 0x40) != 0;
    const std::size_t dataSize = std::size_t{in.Byte()} << 8 | in.Byte();
    const std::size_t fileTypeSize = std::size_t{in.Byte()} << 8 | in.Byte();
    // An "ftyp" box of the bytes given, its header always sound: the clip
    // is read up to its "moov" box.
    std::string fileType = Take(in, fileTypeSize);
    fileType = BigEndian(8 + (fileType.size() > 8 ? fileType.size() - 8 : 0), 4) + "ftyp" +
               (fileType.size() > 8 ? fileType.substr(8) : std::string());
    const std::string movie = Rest(in);

    std::string clip = fileType + BigEndian(8, 4) + "free" + BigEndian(8 + dataSize, 4) + "mdat";
    for (std::size_t i = 0; i < dataSize; ++i)
        clip.push_back(static_cast<char>(i * 131 + 7));
    clip += movie;

    const ReadAt readAt = [&clip](std::uint64_t at, std::span<unsigned char> to) {
        if (at > clip.size() || to.size() > clip.size() - at) return false;
        std::memcpy(to.data(), clip.data() + at, to.size());
        return true;
    };
    const auto moov = Child(movie, "moov");
    const bool fragmented = moov && Child(moov->content, "mvex");
    const ClipCondition checked = fragmented ? ClipCondition::Damaged : CheckClipBoxes(clip.size(), readAt).condition;

    // A clip cut short holds its bytes up to half-way through its data.
    const std::uint64_t held = cutShort ? fileType.size() + 16 + dataSize / 2 : clip.size();
    const std::optional<ClipTables> tables = ClipTablesOf(
        fileType, movie, held, cutShort ? SamplesBeyondEnd::LeftOut : SamplesBeyondEnd::Refused);
    if (!tables) return 0;
    // Read cut short, a clip is one whose tables the join takes whole, so
    // that the index and the counts read it as above.
    if (cutShort && !ClipTablesOf(fileType, movie, clip.size())) return 0;
    const ClipSamplesRead index = ReadClipSamples(clip);
    // The join's tables see the "moov" box alone; the counts, as the
    // check, the whole file.
    if (checked == ClipCondition::Intact || checked == ClipCondition::CutShort) {
        const ClipCondition counted = ReadMediaCounts(clip.size(), readAt).condition;
        Check(counted == ClipCondition::Intact || counted == ClipCondition::CutShort,
              "the media counts read a clip that the check and the join's tables take");
    }
    Check(index.condition == ClipCondition::Intact && !index.fragmented, "the index reads the join's clip");
    Check(tables->dataStart < tables->dataEnd && tables->dataEnd <= held, "the clip's data lie in the file");
    // Each track of the tables is the index's first of its handler; the
    // samples it keeps of it, from the first.
    std::vector<std::vector<ClipSample>> keptSamples;
    for (std::size_t t = 0; t < tables->tracks.size(); ++t) {
        const auto track = std::find_if(index.tracks.begin(), index.tracks.end(), [&](const TrackSamples& indexed) {
            return indexed.handler == tables->tracks[t].handler;
        });
        Check(track != index.tracks.end(), "each track of the join's tables is one of the index's");
        Check(std::count_if(tables->tracks.begin(), tables->tracks.end(),
                            [&](const TrackTables& other) { return other.handler == track->handler; }) == 1,
              "the join's tables keep one track of each handler");
        const std::vector<ClipSample> listed = TableSamplesOf(tables->tracks[t]);
        for (const ClipSample& sample : listed)
            Check(sample.offset >= tables->dataStart && sample.size <= tables->dataEnd - sample.offset,
                  "every sample of the join's tables lies in the clip's data", [&] { return Describe(listed); });
        std::vector<ClipSample> indexed = track->samples;
        for (ClipSample& sample : indexed)
            sample.duration = 0;
        if (cutShort && listed.size() < indexed.size()) {
            const ClipSample& next = indexed[listed.size()];
            Check(next.offset > held || next.size > held - next.offset,
                  "a clip cut short keeps its samples up to the first that is not whole");
            indexed.resize(listed.size());
        }
        Check(indexed == listed, "the join's tables list the samples of the one index",
              [&] { return "index " + Describe(indexed) + "\ntables " + Describe(listed); });
        keptSamples.push_back(track->samples);
        keptSamples.back().resize(listed.size());
    }

    const std::vector<ClipTables> clips(clipCount, *tables);
    const std::optional<JoinPlan> plan = PlanJoin(clips, shareBlock);
    if (!plan) return 0;
    // The video as the join lays it out: "ftyp", "moov", an "mdat" box with
    // a 64-bit size, each clip's data at its place.
    std::string video = tables->fileType;
    const std::uint64_t written = WriteJoinedMovie(clips, *plan, [&video](std::string_view bytes) { video += bytes; });
    Check(written == plan->movieSize, "the movie box is as large as planned");
    Check(video.size() == plan->dataOffset, "the data box starts where planned");
    video += BigEndian(1, 4) + "mdat" + BigEndian(plan->fileSize - plan->dataOffset, 8);
    for (const ClipPlacement& place : plan->clips) {
        Check(place.targetOffset >= video.size() && place.sourceOffset + place.length <= clip.size(),
              "each clip's data lies after the one before, from inside the clip");
        Check(place.silenceOffset >= video.size() &&
                  place.silenceOffset + place.silentFrames * plan->silentFrame.size() <= place.targetOffset,
              "the silent frames before a clip lie between it and the clip before");
        video.resize(place.silenceOffset, '\0');
        for (std::uint64_t s = 0; s < place.silentFrames; ++s)
            video += plan->silentFrame;
        video.resize(place.targetOffset, '\0');
        video += clip.substr(place.sourceOffset, place.length);
    }
    Check(video.size() == plan->fileSize, "the video is as large as planned");

    const ClipSamplesRead joined = ReadClipSamples(video);
    Check(joined.condition == ClipCondition::Intact, "the index reads the joined video");
    Check(joined.tracks.size() == tables->tracks.size(), "the video has the clips' tracks");
    for (std::size_t t = 0; t < joined.tracks.size(); ++t) {
        const std::vector<ClipSample>& own = keptSamples[t];
        const std::vector<ClipSample>& got = joined.tracks[t].samples;
        // What the video should hold of each clip: its samples, or for a
        // sound laid in whole frames, the silent frames put in before it
        // and the run of its frames that it keeps.
        std::vector<std::optional<ClipSample>> want;
        for (std::size_t c = 0; c < clipCount; ++c) {
            const FittedClip kept = plan->tracks[t].kept.empty() ? FittedClip{0, 0, own.size()}
                                                                  : plan->tracks[t].kept[c];
            Check(kept.first <= kept.last && kept.last <= own.size(), "a clip keeps a run of its own frames");
            want.insert(want.end(), kept.silentBefore, std::nullopt);
            for (std::uint64_t s = kept.first; s < kept.last; ++s)
                want.emplace_back(own[s]);
        }
        Check(got.size() == want.size(), "the video holds every sample the plan keeps of every clip");
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string_view bytes =
                want[i] ? std::string_view(clip).substr(want[i]->offset, want[i]->size) : plan->silentFrame;
            Check(got[i].size == bytes.size() && got[i].offset <= video.size() &&
                      got[i].size <= video.size() - got[i].offset &&
                      std::memcmp(video.data() + got[i].offset, bytes.data(), bytes.size()) == 0,
                  "each sample of the video is the clip's or a silent frame, byte for byte",
                  [&] { return "track " + std::to_string(t) + " sample " + std::to_string(i); });
        }
    }
    return 0;
}
