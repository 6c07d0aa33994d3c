/*
 * Writes the "moov" box of the joined video by walking the clips' tables in order and rebasing
 * their sample numbers, chunk numbers and offsets. WriteMovie serves two passes: CountJoinedMovie
 * runs it to learn the box sizes, and WriteJoinedMovie runs it again with those sizes in
 * movieBoxes to send the bytes to a sink. Both passes must therefore produce the same boxes with
 * the same counts. Entries too large to keep for every clip come through WholeTables, while runs,
 * key frames and counts are taken from the clips directly.
 */
#include "JoinedMovie.h"

#include "HeaderDuration.h"

#include <algorithm>
#include <string>

namespace orvalen {
namespace {

// The joined "stts": every clip's runs, a run that goes on at a clip's
// start kept as one.
template <typename Each> void ForEachTimeRun(const JoinedTrack& track, Each each) {
    // A count of 0 means that no run is waiting. Each run is held back until the next one shows
    // whether it continues: 100 samples of delta 1001 and then 50 more of 1001 come out as one run
    // of 150.
    TimeRun pending{};
    for (const auto& runs : track.times) {
        for (const TimeRun& run : runs) {
            if (run.count == 0) continue;
            // The last condition keeps the merged count within the 32 bits it is written in; a sum
            // that would pass them starts a new run of the same delta.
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
FittedClip KeptOf(std::span<const ClipTables> clips, const JoinedMovie& movie, std::size_t t, std::size_t c) {
    // An empty list means that the track keeps every clip whole; otherwise it has one entry for
    // each clip.
    if (!movie.tracks[t].kept.empty()) return movie.tracks[t].kept[c];
    return {0, 0, clips[c].tracks[t].samples.sampleCount};
}

// A clip that passes can have its chunk runs and offsets taken over as they are, without walking
// its chunks one by one.
bool KeepsAll(const FittedClip& kept, const TrackTables& track) {
    return kept.silentBefore == 0 && kept.first == 0 && kept.last == track.samples.sampleCount;
}

// The kept range is half open, from `first` up to but not including `last`, and the silent frames
// count as samples of the video.
std::uint64_t KeptSamples(const FittedClip& kept) { return kept.silentBefore + (kept.last - kept.first); }

// Each chunk of the track that holds kept samples, in order: its index
// among the clip's chunks, its first sample, and the first sample it keeps
// and how many.
template <typename Each> void ForEachKeptChunk(const TrackTables& track, const FittedClip& kept, Each each) {
    const std::vector<ChunkRun>& runs = track.samples.chunkRuns;
    std::uint64_t sample = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // Chunk numbers start at 1 and a run lasts until the next run's first chunk, the last one
        // through chunkCount. With runs {1, 3} and {3, 2} and 4 chunks, the chunks start at
        // samples 0, 3, 6 and 8. Keeping samples 4 to 6 then gives chunk index 1 from sample 4
        // with 2 samples, and index 2 from sample 6 with 1.
        const std::uint64_t end = r + 1 < runs.size() ? runs[r + 1].firstChunk : track.chunkCount + 1;
        const std::uint64_t per = runs[r].samplesPerChunk;
        for (std::uint64_t chunk = runs[r].firstChunk; chunk < end; ++chunk, sample += per) {
            if (sample >= kept.last) return;
            // A chunk that lies wholly before the kept samples is passed over, but the loop still
            // adds its samples, so later chunks keep their right first sample.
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
void ForEachChunkRun(std::span<const ClipTables> clips, const JoinedMovie& movie, std::size_t t, Each each) {
    std::uint64_t chunksBefore = 0;
    std::uint64_t lastSamples = 0;
    // Adds one chunk to the video and reports a run only when its sample count differs from the
    // chunk before, also across clips. The starting value of 0 makes the first chunk open a run.
    const auto chunk = [&](std::uint64_t samples) {
        ++chunksBefore;
        if (samples == lastSamples) return;
        lastSamples = samples;
        each(ChunkRun{static_cast<std::uint32_t>(chunksBefore), static_cast<std::uint32_t>(samples)});
    };
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const TrackTables& track = clips[c].tracks[t];
        const FittedClip kept = KeptOf(clips, movie, t, c);
        if (KeepsAll(kept, track)) {
            for (const ChunkRun& run : track.samples.chunkRuns) {
                if (run.samplesPerChunk == lastSamples) continue;
                lastSamples = run.samplesPerChunk;
                // The clip's chunk numbers move up by the chunks before it: after 10 chunks, a run
                // that starts at the clip's chunk 1 starts at 11.
                each(ChunkRun{static_cast<std::uint32_t>(chunksBefore + run.firstChunk), run.samplesPerChunk});
            }
            // Added even when all of the clip's runs were merged into the one before, as its
            // chunks are still there.
            chunksBefore += track.chunkCount;
            continue;
        }
        // All silent frames of a clip form a single chunk, which matches the single silenceOffset
        // written among the chunk offsets and the one chunk added in CountsOf.
        if (kept.silentBefore != 0) chunk(kept.silentBefore);
        ForEachKeptChunk(track, kept, [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t count) {
            chunk(count);
        });
    }
}

// The fields of a track's joined tables that count their entries.
struct TableCounts {
    std::uint64_t timeRuns = 0, syncCount = 0, compositionRuns = 0, chunkRuns = 0, samples = 0, chunkCount = 0;
    bool hasSync = false, hasCompositions = false;
    std::uint32_t fixedSize = 0;
    std::uint8_t compositionVersion = 0;
};

// The runs are counted by the same walkers that later write them, so that the counts and the
// entries agree. Only data that shed tables keep may be used here.
TableCounts CountsOf(std::span<const ClipTables> clips, const JoinedMovie& movie, std::size_t t) {
    TableCounts counts;
    ForEachTimeRun(movie.tracks[t], [&](const TimeRun&) { ++counts.timeRuns; });
    ForEachChunkRun(clips, movie, t, [&](const ChunkRun&) { ++counts.chunkRuns; });
    counts.fixedSize = clips.front().tracks[t].samples.sampleSize;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const TrackTables& track = clips[c].tracks[t];
        const FittedClip kept = KeptOf(clips, movie, t, c);
        counts.samples += KeptSamples(kept);
        if (KeepsAll(kept, track)) {
            counts.chunkCount += track.chunkCount;
        } else {
            counts.chunkCount += kept.silentBefore != 0 ? 1 : 0;
            ForEachKeptChunk(track, kept, [&](auto...) { ++counts.chunkCount; });
        }
        // 0 means that sizes are listed sample by sample. Once a clip or the silent frame differs,
        // it stays 0: clips of fixed sizes 4 and 6 give 0, and each of their samples is then
        // listed with its own size.
        if (track.samples.sampleSize != counts.fixedSize) counts.fixedSize = 0;
        if (kept.silentBefore != 0 && movie.silentFrame.size() != counts.fixedSize) counts.fixedSize = 0;
        counts.hasSync = counts.hasSync || !track.allSync;
        // Once one clip has a key frame list, the others need their samples in it too: a clip of
        // 30 samples that are all key frames, joined with one that lists 2, gives 32 entries.
        counts.syncCount += track.allSync ? KeptSamples(kept) : track.syncSamples.size();
        counts.hasCompositions = counts.hasCompositions || track.compositionCount != 0;
        // A clip without composition offsets still takes one entry, a run of offset 0 over its
        // samples, so that the next clip's runs start at the right sample.
        counts.compositionRuns += track.compositionCount == 0 ? 1 : track.compositionCount;
        // One box has one version, so the highest among the clips is used for all of them.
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
    // Without this box every sample counts as a key frame, so it is left out when that is true of
    // all clips.
    if (counts.hasSync) {
        out.FullBox("stss", 0, 0, [&](BoxWriter& out) {
            out.Number(counts.syncCount, 4);
            out.Entries(counts.syncCount, 4, [&] {
                // The samples of the video before this clip. After a clip of 300 samples, key
                // frames 1 and 31 of the next are written as 301 and 331.
                std::uint64_t before = 0;
                for (std::size_t c = 0; c < clips.size(); ++c) {
                    const TrackTables& track = clips[c].tracks[t];
                    // Only a track whose samples are all key frames keeps
                    // less than all of them (the sound).
                    const std::uint64_t count = KeptSamples(KeptOf(clips, movie, t, c));
                    if (track.allSync) {
                        for (std::uint64_t s = 1; s <= count; ++s)
                            out.Number(before + s, 4);
                    } else {
                        for (const std::uint32_t sample : track.syncSamples)
                            out.Number(before + sample, 4);
                    }
                    before += count;
                }
            });
        });
    }
    if (counts.hasCompositions) {
        out.FullBox("ctts", counts.compositionVersion, 0, [&](BoxWriter& out) {
            out.Number(counts.compositionRuns, 4);
            out.Entries(counts.compositionRuns, 8, [&] {
                for (std::size_t c = 0; c < clips.size(); ++c) {
                    // Only a clip that has composition runs is asked for whole, which spares
                    // reading the others again.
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
            ForEachChunkRun(clips, movie, t, [&](const ChunkRun& run) {
                out.Number(run.firstChunk, 4);
                out.Number(run.samplesPerChunk, 4);
                out.Number(1, 4); // the one sample description
            });
        });
    });
    out.FullBox("stsz", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.fixedSize, 4);
        out.Number(counts.samples, 4);
        // With one size for all samples the box ends after its two numbers, and no list follows.
        if (counts.fixedSize != 0) return;
        out.Entries(counts.samples, 4, [&] {
            for (std::size_t c = 0; c < clips.size(); ++c) {
                // A clip of fixed size needs no list, so its own tables will do even when shed.
                // The reference is used only within this clip's turn, before `whole` is asked for
                // another.
                const SampleTableEntries& samples = clips[c].tracks[t].samples.sampleSize != 0
                                                        ? clips[c].tracks[t].samples
                                                        : whole(c).tracks[t].samples;
                const FittedClip kept = KeptOf(clips, movie, t, c);
                // Silent frames come first, in the order in which their chunk stands among the
                // chunk runs and offsets.
                for (std::uint64_t s = 0; s < kept.silentBefore; ++s)
                    out.Number(movie.silentFrame.size(), 4);
                for (std::uint64_t s = kept.first; s < kept.last; ++s)
                    out.Number(samples.sampleSize != 0 ? samples.sampleSize : samples.sampleSizes[s], 4);
            }
        });
    });
    const int width = movie.largeOffsets ? 8 : 4;
    out.FullBox(movie.largeOffsets ? "co64" : "stco", 0, 0, [&](BoxWriter& out) {
        out.Number(counts.chunkCount, 4);
        out.Entries(counts.chunkCount, width, [&] {
            for (std::size_t c = 0; c < clips.size(); ++c) {
                const ClipPlacement& place = movie.clips[c];
                // Chunk offsets are entries per sample table that shed clips do not hold, so here
                // every clip is asked for whole.
                const TrackTables& track = whole(c).tracks[t];
                // The clip's data moves as a whole: every chunk by the same
                // step; so does its encoded sound's.
                const std::uint64_t shift = track.inSoundFile ? place.soundTargetOffset - place.soundSourceOffset
                                                              : place.targetOffset - place.sourceOffset;
                const FittedClip kept = KeptOf(clips, movie, t, c);
                if (KeepsAll(kept, track)) {
                    for (const std::uint64_t offset : track.samples.chunkOffsets)
                        out.Number(offset + shift, width);
                    continue;
                }
                if (kept.silentBefore != 0) out.Number(place.silenceOffset, width);
                ForEachKeptChunk(track, kept,
                                 [&](std::uint64_t chunk, std::uint64_t sample, std::uint64_t from, std::uint64_t) {
                                     // A chunk whose first samples are dropped starts at
                                     // its first kept one.
                                     std::uint64_t skipped = 0;
                                     // Adds up the sizes of the dropped samples. When a chunk at
                                     // 1000 loses its first two samples, of 200 and 300 bytes, its
                                     // offset becomes 1500 plus the clip's step.
                                     for (std::uint64_t s = sample; s < from; ++s)
                                         skipped += track.samples.sampleSize != 0 ? track.samples.sampleSize
                                                                                  : track.samples.sampleSizes[s];
                                     out.Number(track.samples.chunkOffsets[chunk] + shift + skipped, width);
                                 });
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

// Headers, handler and sample descriptions are the first clip's, with only the durations replaced,
// so the clips must agree in tracks and descriptions before they get here.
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
                // The edit is written only when the first clip's track has one, and it lasts as
                // long as the track header says, while the media header gets its own duration.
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
    // The clips stand in for whole tables here, though they may be shed: this pass needs the
    // number of entries and not their values.
    WriteMovie(count, clips, movie, [clips](std::size_t clip) -> const ClipTables& { return clips[clip]; });
    count.Finish();
    return count.TakeSizes();
}

std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const WholeTables& whole,
                               const MovieSink& sink) {
    // The sizes must come from a count over the same clips and the same movie, since each box's
    // size goes out ahead of its content.
    BoxWriter out(movie.movieBoxes, sink);
    WriteMovie(out, clips, movie, whole);
    return out.Finish();
}

// For clips that still hold their full entries: sample sizes, composition runs and chunk offsets
// are read straight from them, so shed tables need the overload above.
std::uint64_t WriteJoinedMovie(std::span<const ClipTables> clips, const JoinedMovie& movie, const MovieSink& sink) {
    return WriteJoinedMovie(clips, movie, [clips](std::size_t clip) -> const ClipTables& { return clips[clip]; }, sink);
}

} // namespace orvalen
