#include "JoinedMovie.h"

#include "HeaderDuration.h"

#include <string>

namespace orvalen {
namespace {

constexpr std::size_t kPiece = 1 << 20;

// The bytes of the box, big-endian numbers as MP4 stores them, handed to
// the sink whenever a piece is full.
class MovieBytes {
public:
    explicit MovieBytes(const MovieSink& sink) : sink_(sink) { buffer_.reserve(kPiece + 64); }
    ~MovieBytes() = default;

    void Number(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            buffer_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        Spill();
    }
    void Bytes(std::string_view bytes) {
        buffer_ += bytes;
        Spill();
    }
    void Header(std::uint64_t size, std::string_view type) {
        Number(size, 4);
        Bytes(type);
    }
    // A full box's header with version and flags 0.
    void FullHeader(std::uint64_t contentSize, std::string_view type, std::uint8_t version = 0) {
        Header(contentSize + 12, type);
        Number(version, 1);
        Number(0, 3);
    }
    void Flush() {
        if (!buffer_.empty()) sink_(buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }
    std::uint64_t Written() const { return written_ + buffer_.size(); }

private:
    void Spill() {
        if (buffer_.size() >= kPiece) Flush();
    }

    const MovieSink& sink_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};


// The joined "stts": every clip's runs, a run that goes on at a clip's
// start kept as one.
template <typename Each> void ForEachTimeRun(const JoinedTrack& track, Each each) {
    TimeRun pending{};
    for (const auto& runs : track.times) {
        for (const TimeRun& run : runs) {
            if (run.count == 0) continue;
            if (pending.count != 0 && pending.delta == run.delta && pending.count <= 0xFFFFFFFFu - run.count) {
                pending.count += run.count;
                continue;
            }
            if (pending.count != 0) each(pending);
            pending = run;
        }
    }
    if (pending.count != 0) each(pending);
}

// What the video keeps of clip `c`'s samples of track `t`.
FittedClip KeptOf(std::span<const ClipTables> clips, const JoinPlan& plan, std::size_t t, std::size_t c) {
    if (!plan.tracks[t].kept.empty()) return plan.tracks[t].kept[c];
    return {0, 0, clips[c].tracks[t].samples.sampleCount};
}

bool KeepsAll(const FittedClip& kept, const TrackTables& track) {
    return kept.silentBefore == 0 && kept.first == 0 && kept.last == track.samples.sampleCount;
}

std::uint64_t KeptSamples(const FittedClip& kept) { return kept.silentBefore + (kept.last - kept.first); }

// Each chunk of the track that holds kept samples, in order: its index
// among the clip's chunks, its first sample, and the first sample it keeps
// and how many.
template <typename Each> void ForEachKeptChunk(const TrackTables& track, const FittedClip& kept, Each each) {
    const std::vector<ChunkRun>& runs = track.samples.chunkRuns;
    std::uint64_t sample = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::uint64_t end = r + 1 < runs.size() ? runs[r + 1].firstChunk : track.chunkCount + 1;
        const std::uint64_t per = runs[r].samplesPerChunk;
        for (std::uint64_t chunk = runs[r].firstChunk; chunk < end; ++chunk, sample += per) {
            if (sample >= kept.last) return;
            if (sample + per <= kept.first) continue;
            const std::uint64_t from = std::max(sample, kept.first);
            each(chunk - 1, sample, from, std::min(sample + per, kept.last) - from);
        }
    }
}

// The joined "stsc": each clip's runs from the chunk after the clips
// before it, its silent frames, where it has any, a chunk before them; a
// run that goes on with the same number of samples kept as one.
template <typename Each>
void ForEachChunkRun(std::span<const ClipTables> clips, const JoinPlan& plan, std::size_t t, Each each) {
    std::uint64_t chunksBefore = 0;
    std::uint64_t lastSamples = 0;
    const auto chunk = [&](std::uint64_t samples) {
        ++chunksBefore;
        if (samples == lastSamples) return;
        lastSamples = samples;
        each(ChunkRun{static_cast<std::uint32_t>(chunksBefore), static_cast<std::uint32_t>(samples)});
    };
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const TrackTables& track = clips[c].tracks[t];
        const FittedClip kept = KeptOf(clips, plan, t, c);
        if (KeepsAll(kept, track)) {
            for (const ChunkRun& run : track.samples.chunkRuns) {
                if (run.samplesPerChunk == lastSamples) continue;
                lastSamples = run.samplesPerChunk;
                each(ChunkRun{static_cast<std::uint32_t>(chunksBefore + run.firstChunk), run.samplesPerChunk});
            }
            chunksBefore += track.chunkCount;
            continue;
        }
        if (kept.silentBefore != 0) chunk(kept.silentBefore);
        ForEachKeptChunk(track, kept, [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t count) {
            chunk(count);
        });
    }
}

struct TableSizes {
    std::uint64_t times = 0, sync = 0, compositions = 0, chunks = 0, sizes = 0, offsets = 0;
    bool hasSync = false, hasCompositions = false;
    std::uint32_t fixedSize = 0;
    std::uint8_t compositionVersion = 0;
    std::uint64_t samples = 0, chunkCount = 0, timeRuns = 0, syncCount = 0, compositionRuns = 0, chunkRuns = 0;

    std::uint64_t Content() const {
        return 8 + times + (hasSync ? 8 + sync : 0) + (hasCompositions ? 8 + compositions : 0) + chunks + sizes +
               offsets;
    }
};

TableSizes SizesOf(std::span<const ClipTables> clips, const JoinPlan& plan, std::size_t t) {
    TableSizes sizes;
    ForEachTimeRun(plan.tracks[t], [&](const TimeRun&) { ++sizes.timeRuns; });
    ForEachChunkRun(clips, plan, t, [&](const ChunkRun&) { ++sizes.chunkRuns; });
    sizes.fixedSize = clips.front().tracks[t].samples.sampleSize;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const TrackTables& track = clips[c].tracks[t];
        const FittedClip kept = KeptOf(clips, plan, t, c);
        sizes.samples += KeptSamples(kept);
        if (KeepsAll(kept, track)) {
            sizes.chunkCount += track.chunkCount;
        } else {
            sizes.chunkCount += kept.silentBefore != 0 ? 1 : 0;
            ForEachKeptChunk(track, kept, [&](auto...) { ++sizes.chunkCount; });
        }
        if (track.samples.sampleSize != sizes.fixedSize) sizes.fixedSize = 0;
        if (kept.silentBefore != 0 && plan.silentFrame.size() != sizes.fixedSize) sizes.fixedSize = 0;
        sizes.hasSync = sizes.hasSync || !track.allSync;
        sizes.syncCount += track.allSync ? KeptSamples(kept) : track.syncSamples.size();
        sizes.hasCompositions = sizes.hasCompositions || track.compositionCount != 0;
        sizes.compositionRuns += track.compositionCount == 0 ? 1 : track.compositionCount;
        sizes.compositionVersion = std::max(sizes.compositionVersion, track.compositionVersion);
    }
    sizes.times = 16 + 8 * sizes.timeRuns;
    sizes.sync = 8 + 4 * sizes.syncCount;
    sizes.compositions = 8 + 8 * sizes.compositionRuns;
    sizes.chunks = 16 + 12 * sizes.chunkRuns;
    sizes.sizes = 20 + (sizes.fixedSize == 0 ? 4 * sizes.samples : 0);
    sizes.offsets = 16 + (plan.largeOffsets ? 8 : 4) * sizes.chunkCount;
    return sizes;
}

void WriteTables(MovieBytes& out, std::span<const ClipTables> clips, const JoinPlan& plan, std::size_t t,
                 const TableSizes& sizes, const WholeTables& whole) {
    out.FullHeader(sizes.times - 12, "stts");
    out.Number(sizes.timeRuns, 4);
    ForEachTimeRun(plan.tracks[t], [&](const TimeRun& run) {
        out.Number(run.count, 4);
        out.Number(run.delta, 4);
    });
    if (sizes.hasSync) {
        out.FullHeader(sizes.sync - 4, "stss");
        out.Number(sizes.syncCount, 4);
        std::uint64_t before = 0;
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const TrackTables& track = clips[c].tracks[t];
            // Only a track whose samples are all key frames keeps less
            // than all of them (the sound).
            const std::uint64_t count = KeptSamples(KeptOf(clips, plan, t, c));
            if (track.allSync) {
                for (std::uint64_t s = 1; s <= count; ++s)
                    out.Number(before + s, 4);
            } else {
                for (const std::uint32_t sample : track.syncSamples)
                    out.Number(before + sample, 4);
            }
            before += count;
        }
    }
    if (sizes.hasCompositions) {
        out.FullHeader(sizes.compositions - 4, "ctts", sizes.compositionVersion);
        out.Number(sizes.compositionRuns, 4);
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const TrackTables& track = clips[c].tracks[t].compositionCount == 0 ? clips[c].tracks[t] : whole(c).tracks[t];
            if (track.compositionCount == 0) {
                out.Number(track.samples.sampleCount, 4);
                out.Number(0, 4);
            }
            for (const CompositionRun& run : track.compositions) {
                out.Number(run.count, 4);
                out.Number(run.offset, 4);
            }
        }
    }
    out.FullHeader(sizes.chunks - 12, "stsc");
    out.Number(sizes.chunkRuns, 4);
    ForEachChunkRun(clips, plan, t, [&](const ChunkRun& run) {
        out.Number(run.firstChunk, 4);
        out.Number(run.samplesPerChunk, 4);
        out.Number(1, 4); // the one sample description
    });
    out.FullHeader(sizes.sizes - 12, "stsz");
    out.Number(sizes.fixedSize, 4);
    out.Number(sizes.samples, 4);
    if (sizes.fixedSize == 0) {
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const SampleTableEntries& samples =
                clips[c].tracks[t].samples.sampleSize != 0 ? clips[c].tracks[t].samples : whole(c).tracks[t].samples;
            const FittedClip kept = KeptOf(clips, plan, t, c);
            for (std::uint64_t s = 0; s < kept.silentBefore; ++s)
                out.Number(plan.silentFrame.size(), 4);
            for (std::uint64_t s = kept.first; s < kept.last; ++s)
                out.Number(samples.sampleSize != 0 ? samples.sampleSize : samples.sampleSizes[s], 4);
        }
    }
    out.FullHeader(sizes.offsets - 12, plan.largeOffsets ? "co64" : "stco");
    out.Number(sizes.chunkCount, 4);
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const ClipPlacement& place = plan.clips[c];
        // The clip's data moves as a whole: every chunk by the same step.
        const std::uint64_t shift = place.targetOffset - place.sourceOffset;
        const TrackTables& track = whole(c).tracks[t];
        const FittedClip kept = KeptOf(clips, plan, t, c);
        if (KeepsAll(kept, track)) {
            for (const std::uint64_t offset : track.samples.chunkOffsets)
                out.Number(offset + shift, plan.largeOffsets ? 8 : 4);
            continue;
        }
        if (kept.silentBefore != 0) out.Number(place.silenceOffset, plan.largeOffsets ? 8 : 4);
        ForEachKeptChunk(track, kept, [&](std::uint64_t chunk, std::uint64_t sample, std::uint64_t from, std::uint64_t) {
            // A chunk whose first samples are dropped starts at its first
            // kept one.
            std::uint64_t skipped = 0;
            for (std::uint64_t s = sample; s < from; ++s)
                skipped += track.samples.sampleSize != 0 ? track.samples.sampleSize : track.samples.sampleSizes[s];
            out.Number(track.samples.chunkOffsets[chunk] + shift + skipped, plan.largeOffsets ? 8 : 4);
        });
    }
}

// "edts" with one "elst" entry (version 0): the whole track from the
// first clip's start in its media, at rate 1.
std::string EditBox(const TrackTables& first, std::uint64_t presented) {
    std::string box;
    const auto put = [&box](std::uint64_t value) {
        for (int i = 3; i >= 0; --i)
            box.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(36);
    box += "edts";
    put(28);
    box += "elst";
    put(0);
    put(1);
    put(presented);
    put(first.editStart);
    put(0x00010000);
    return box;
}

// Where the box's parts go: each track's head (tkhd, edts), media header
// and table sizes, and the size of all tracks.
struct MovieLayout {
    std::vector<std::string> trackBoxes;
    std::vector<std::string> mediaHeaders;
    std::vector<TableSizes> tableSizes;
    std::string movieHeader;
    std::uint64_t tracksSize = 0;

    std::uint64_t SampleTableSize(const TrackTables& track, std::size_t t) const {
        return track.descriptions.size() + tableSizes[t].Content();
    }
    std::uint64_t MediaInfoSize(const TrackTables& track, std::size_t t) const {
        return 8 + track.mediaInfoHeader.size() + track.dataInfo.size() + SampleTableSize(track, t);
    }
    std::uint64_t MediaSize(const TrackTables& track, std::size_t t) const {
        return 8 + mediaHeaders[t].size() + track.handlerBox.size() + MediaInfoSize(track, t);
    }
    std::uint64_t Size() const { return 8 + movieHeader.size() + tracksSize; }
};

MovieLayout LayOut(std::span<const ClipTables> clips, const JoinPlan& plan) {
    MovieLayout layout;
    const ClipTables& first = clips.front();
    for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
        const TrackTables& track = first.tracks[t];
        const JoinedTrack& joined = plan.tracks[t];
        std::string head = WithDuration(track.trackHeader, joined.presentedDuration);
        if (track.edited) head += EditBox(track, joined.presentedDuration);
        layout.trackBoxes.push_back(std::move(head));
        layout.mediaHeaders.push_back(WithDuration(track.mediaHeader, joined.mediaDuration));
        layout.tableSizes.push_back(SizesOf(clips, plan, t));
        layout.tracksSize += 8 + layout.trackBoxes.back().size() + layout.MediaSize(track, t);
    }
    layout.movieHeader = WithDuration(first.movieHeader, plan.movieDuration);
    return layout;
}

} // namespace

std::uint64_t JoinedMovieSize(std::span<const ClipTables> clips, const JoinPlan& plan) {
    return LayOut(clips, plan).Size();
}

std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinPlan& plan, const WholeTables& whole,
                               const MovieSink& sink) {
    MovieBytes out(sink);
    const MovieLayout layout = LayOut(clips, plan);
    out.Header(layout.Size(), "moov");
    out.Bytes(layout.movieHeader);
    for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
        const TrackTables& track = clips.front().tracks[t];
        out.Header(8 + layout.trackBoxes[t].size() + layout.MediaSize(track, t), "trak");
        out.Bytes(layout.trackBoxes[t]);
        out.Header(layout.MediaSize(track, t), "mdia");
        out.Bytes(layout.mediaHeaders[t]);
        out.Bytes(track.handlerBox);
        out.Header(layout.MediaInfoSize(track, t), "minf");
        out.Bytes(track.mediaInfoHeader);
        out.Bytes(track.dataInfo);
        out.Header(layout.SampleTableSize(track, t), "stbl");
        out.Bytes(track.descriptions);
        WriteTables(out, clips, plan, t, layout.tableSizes[t], whole);
    }
    out.Flush();
    return out.Written();
}

std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinPlan& plan, const MovieSink& sink) {
    return WriteJoinedMovie(clips, plan, [clips](std::size_t clip) -> const ClipTables& { return clips[clip]; }, sink);
}

} // namespace orvalen
