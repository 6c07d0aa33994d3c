#include "JoinedMovie.h"

#include "HeaderDuration.h"

#include <algorithm>
#include <string>

namespace orvalen {
namespace {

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

// The joined "stsc": each clip's runs from the chunk after the clips
// before it; a run that goes on with the same number of samples kept as
// one.
template <typename Each> void ForEachChunkRun(std::span<const ClipTables> clips, std::size_t t, Each each) {
    std::uint64_t chunksBefore = 0;
    std::uint32_t lastSamples = 0;
    for (const ClipTables& clip : clips) {
        const SampleTableEntries& samples = clip.tracks[t].samples;
        for (const ChunkRun& run : samples.chunkRuns) {
            if (run.samplesPerChunk == lastSamples) continue;
            lastSamples = run.samplesPerChunk;
            each(ChunkRun{static_cast<std::uint32_t>(chunksBefore + run.firstChunk), run.samplesPerChunk});
        }
        chunksBefore += clip.tracks[t].chunkCount;
    }
}

// The fields of a track's joined tables that count their entries.
struct TableCounts {
    std::uint64_t timeRuns = 0, syncCount = 0, compositionRuns = 0, chunkRuns = 0, samples = 0, chunkCount = 0;
    bool hasSync = false, hasCompositions = false;
    std::uint32_t fixedSize = 0;
    std::uint8_t compositionVersion = 0;
};

TableCounts CountsOf(std::span<const ClipTables> clips, const JoinedMovie& movie, std::size_t t) {
    TableCounts counts;
    ForEachTimeRun(movie.tracks[t], [&](const TimeRun&) { ++counts.timeRuns; });
    ForEachChunkRun(clips, t, [&](const ChunkRun&) { ++counts.chunkRuns; });
    counts.fixedSize = clips.front().tracks[t].samples.sampleSize;
    for (const ClipTables& clip : clips) {
        const TrackTables& track = clip.tracks[t];
        counts.samples += track.samples.sampleCount;
        counts.chunkCount += track.chunkCount;
        if (track.samples.sampleSize != counts.fixedSize) counts.fixedSize = 0;
        counts.hasSync = counts.hasSync || !track.allSync;
        counts.syncCount += track.allSync ? track.samples.sampleCount : track.syncSamples.size();
        counts.hasCompositions = counts.hasCompositions || track.compositionCount != 0;
        counts.compositionRuns += track.compositionCount == 0 ? 1 : track.compositionCount;
        counts.compositionVersion = std::max(counts.compositionVersion, track.compositionVersion);
    }
    return counts;
}

// The tables' entries come from `whole` only as they are written: a count
// needs the clips' counts alone, which shed tables keep.
void WriteTables(BoxWriter& out, std::span<const ClipTables> clips, const JoinedMovie& movie, std::size_t t,
                 const WholeTables& whole) {
    const TableCounts counts = CountsOf(clips, movie, t);
    out.FullBox("stts", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.timeRuns, 4);
        out.Entries(counts.timeRuns, 8, [&] {
            ForEachTimeRun(movie.tracks[t], [&](const TimeRun& run) {
                out.Number(run.count, 4);
                out.Number(run.delta, 4);
            });
        });
    });
    if (counts.hasSync) {
        out.FullBox("stss", 0, 0, [&](BoxWriter& out) {
            out.Number(counts.syncCount, 4);
            out.Entries(counts.syncCount, 4, [&] {
                std::uint64_t before = 0;
                for (const ClipTables& clip : clips) {
                    const TrackTables& track = clip.tracks[t];
                    if (track.allSync) {
                        for (std::uint64_t s = 1; s <= track.samples.sampleCount; ++s)
                            out.Number(before + s, 4);
                    } else {
                        for (const std::uint32_t sample : track.syncSamples)
                            out.Number(before + sample, 4);
                    }
                    before += track.samples.sampleCount;
                }
            });
        });
    }
    if (counts.hasCompositions) {
        out.FullBox("ctts", counts.compositionVersion, 0, [&](BoxWriter& out) {
            out.Number(counts.compositionRuns, 4);
            out.Entries(counts.compositionRuns, 8, [&] {
                for (std::size_t c = 0; c < clips.size(); ++c) {
                    const TrackTables& track =
                        clips[c].tracks[t].compositionCount == 0 ? clips[c].tracks[t] : whole(c).tracks[t];
                    if (track.compositionCount == 0) {
                        out.Number(track.samples.sampleCount, 4);
                        out.Number(0, 4);
                    }
                    for (const CompositionRun& run : track.compositions) {
                        out.Number(run.count, 4);
                        out.Number(run.offset, 4);
                    }
                }
            });
        });
    }
    out.FullBox("stsc", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.chunkRuns, 4);
        out.Entries(counts.chunkRuns, 12, [&] {
            ForEachChunkRun(clips, t, [&](const ChunkRun& run) {
                out.Number(run.firstChunk, 4);
                out.Number(run.samplesPerChunk, 4);
                out.Number(1, 4); // the one sample description
            });
        });
    });
    out.FullBox("stsz", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.fixedSize, 4);
        out.Number(counts.samples, 4);
        if (counts.fixedSize != 0) return;
        out.Entries(counts.samples, 4, [&] {
            for (std::size_t c = 0; c < clips.size(); ++c) {
                const SampleTableEntries& samples = clips[c].tracks[t].samples.sampleSize != 0
                                                        ? clips[c].tracks[t].samples
                                                        : whole(c).tracks[t].samples;
                if (samples.sampleSize != 0) {
                    for (std::uint64_t s = 0; s < samples.sampleCount; ++s)
                        out.Number(samples.sampleSize, 4);
                }
                for (const std::uint32_t size : samples.sampleSizes)
                    out.Number(size, 4);
            }
        });
    });
    const int width = movie.largeOffsets ? 8 : 4;
    out.FullBox(movie.largeOffsets ? "co64" : "stco", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.chunkCount, 4);
        out.Entries(counts.chunkCount, width, [&] {
            for (std::size_t c = 0; c < clips.size(); ++c) {
                const ClipPlacement& place = movie.clips[c];
                // The clip's data moves as a whole: every chunk by the same step.
                const std::uint64_t shift = place.targetOffset - place.sourceOffset;
                for (const std::uint64_t offset : whole(c).tracks[t].samples.chunkOffsets)
                    out.Number(offset + shift, width);
            }
        });
    });
}

// "edts" with one "elst" entry (version 0): the whole track from the
// first clip's start in its media, at rate 1.
void WriteEdit(BoxWriter& out, const TrackTables& first, std::uint64_t presented) {
    out.Box("edts", [&](BoxWriter& out) {
        out.FullBox("elst", 0, 0, [&](BoxWriter& out) {
            out.Number(1, 4);
            out.Number(presented, 4);
            out.Number(first.editStart, 4);
            out.Number(0x00010000, 4);
        });
    });
}

void WriteMovie(BoxWriter& out, std::span<const ClipTables> clips, const JoinedMovie& movie,
                const WholeTables& whole) {
    const ClipTables& first = clips.front();
    out.Box("moov", [&](BoxWriter& out) {
        WriteHeader(out, first.movieHeader, movie.movieDuration);
        for (std::size_t t = 0; t < movie.tracks.size(); ++t) {
            const TrackTables& track = first.tracks[t];
            const JoinedTrack& joined = movie.tracks[t];
            out.Box("trak", [&](BoxWriter& out) {
                WriteHeader(out, track.trackHeader, joined.presentedDuration);
                if (track.edited) WriteEdit(out, track, joined.presentedDuration);
                out.Box("mdia", [&](BoxWriter& out) {
                    WriteHeader(out, track.mediaHeader, joined.mediaDuration);
                    out.Bytes(track.handlerBox);
                    out.Box("minf", [&](BoxWriter& out) {
                        out.Bytes(track.mediaInfoHeader);
                        out.Bytes(track.dataInfo);
                        out.Box("stbl", [&](BoxWriter& out) {
                            out.Bytes(track.descriptions);
                            WriteTables(out, clips, movie, t, whole);
                        });
                    });
                });
            });
        }
    });
}

} // namespace

BoxSizes CountJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie) {
    BoxWriter count;
    WriteMovie(count, clips, movie, [clips](std::size_t clip) -> const ClipTables& { return clips[clip]; });
    count.Finish();
    return count.TakeSizes();
}

std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const WholeTables& whole,
                               const MovieSink& sink) {
    BoxWriter out(movie.movieBoxes, sink);
    WriteMovie(out, clips, movie, whole);
    return out.Finish();
}

std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const MovieSink& sink) {
    return WriteJoinedMovie(clips, movie, [clips](std::size_t clip) -> const ClipTables& { return clips[clip]; }, sink);
}

} // namespace orvalen
