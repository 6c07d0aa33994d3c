// The plan and the "moov" box of a joined video, on the small real clips of
// tests/recovery/clips in memory: the video is laid out as the writer lays
// it (ftyp, moov, mdat with each clip's data at its place) and read back by
// the program's own readers, sample by sample against the clips.
#include "ClipTables.h"
#include "JoinPlan.h"
#include "JoinedMovie.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"
#include "RecoveryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvalen {
namespace {

ClipTables TablesOf(const std::string& clip) {
    const auto ftyp = Child(clip, "ftyp");
    const auto moov = Child(clip, "moov");
    EXPECT_TRUE(ftyp && moov);
    std::optional<ClipTables> tables = ClipTablesOf(ftyp->whole, moov->whole, clip.size());
    EXPECT_TRUE(tables);
    return tables.value_or(ClipTables{});
}

std::string Number(std::uint64_t value, int count) {
    std::string bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// The video's bytes as WriteOwnJoin lays them out.
std::string JoinedBytes(const std::vector<std::string>& clips, const std::vector<ClipTables>& tables,
                        const JoinPlan& plan) {
    std::string video = tables.front().fileType;
    const std::uint64_t movie = WriteJoinedMovie(tables, plan, [&video](std::string_view bytes) { video += bytes; });
    EXPECT_EQ(movie, plan.movieSize);
    EXPECT_EQ(video.size(), plan.dataOffset);
    video += Number(1, 4) + "mdat" + Number(plan.fileSize - plan.dataOffset, 8);
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const ClipPlacement& place = plan.clips[c];
        EXPECT_EQ(place.silenceOffset, video.size());
        for (std::uint64_t f = 0; f < place.silentFrames; ++f)
            video += plan.silentFrame;
        EXPECT_GE(place.targetOffset, video.size());
        video.resize(place.targetOffset, '\0');
        video += clips[c].substr(place.sourceOffset, place.length);
    }
    EXPECT_EQ(video.size(), plan.fileSize);
    return video;
}

struct Sample {
    std::string bytes;
    std::uint64_t decode = 0; // its decoding time in the track's media
    bool key = false;
    std::uint32_t composition = 0;
};

// Every sample of a track, in order, with its bytes from `file`.
std::vector<Sample> SamplesOf(const TrackTables& track, std::string_view file) {
    std::vector<Sample> samples;
    const SampleTableEntries& entries = track.samples;
    std::size_t run = 0;
    std::uint64_t next = 0;
    for (std::size_t chunk = 1; chunk <= entries.chunkOffsets.size(); ++chunk) {
        while (run + 1 < entries.chunkRuns.size() && entries.chunkRuns[run + 1].firstChunk <= chunk)
            ++run;
        std::uint64_t at = entries.chunkOffsets[chunk - 1];
        for (std::uint32_t i = 0; i < entries.chunkRuns[run].samplesPerChunk; ++i, ++next) {
            const std::uint32_t size = entries.sampleSize != 0 ? entries.sampleSize : entries.sampleSizes[next];
            samples.push_back({std::string(file.substr(at, size))});
            at += size;
        }
    }
    std::uint64_t s = 0, time = 0;
    for (const TimeRun& times : entries.times)
        for (std::uint32_t i = 0; i < times.count; ++i, ++s) {
            samples.at(s).decode = time;
            time += times.delta;
        }
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i].key = track.allSync;
    for (const std::uint32_t key : track.syncSamples)
        samples.at(key - 1).key = true;
    s = 0;
    for (const CompositionRun& offsets : track.compositions)
        for (std::uint32_t i = 0; i < offsets.count; ++i)
            samples.at(s++).composition = offsets.offset;
    return samples;
}

// The first clip's sound as a join by ffmpeg leaves it (its priming frame
// a tick long, the edit starting after it), so that the first frame, which
// then lies before where the video's frames start, is dropped from the
// clip's first chunk.
void PrimingOfATick(std::vector<ClipTables>& tables) {
    for (TrackTables& track : tables.front().tracks) {
        if (std::string_view(track.handler.data(), 4) != "soun") continue;
        std::vector<TimeRun>& times = track.samples.times;
        ASSERT_GT(times.front().count, 1u);
        times.front().count -= 1;
        times.insert(times.begin(), TimeRun{1, 1});
        track.mediaDuration = 0;
        for (const TimeRun& run : times)
            track.mediaDuration += std::uint64_t{run.count} * run.delta;
        track.edited = true;
        track.editStart = 1;
    }
}

struct JoinCase {
    const char* name;
    std::vector<const char*> clips;
    std::uint64_t shareBlock;
    void (*adjust)(std::vector<ClipTables>&) = nullptr;
};

// The video read back holds each clip's samples, bytes, key frames and
// presentation offsets as the clip holds them, in clip order; its pictures
// one after the other; and its sound in whole frames, each as long as it
// decodes, each clip's frames that the plan keeps (the ones its edit hides
// among them) in order, after the silent frames put in before it, and the
// first sound its edit shows within half a frame of its first picture.
TEST(JoinPlan, TheVideoHoldsEveryClipsSamplesWhereItsTablesSay) {
    const JoinCase cases[] = {
        {"H.264 with AAC, priming hidden", {"h264-aac.mp4", "h264-aac-ref.mp4", "h264-aac.mp4"}, 0},
        {"H.264 with AAC, blocks shared", {"h264-aac.mp4", "h264-aac-ref.mp4", "h264-aac.mp4"}, 4096},
        {"H.264 without sound", {"h264-none.mp4", "h264-none-ref.mp4"}, 0},
        {"H.265 with AAC", {"h265-aac.mp4", "h265-aac-ref.mp4", "h265-aac.mp4"}, 4096},
        {"H.265 without sound", {"h265-none.mp4", "h265-none-ref.mp4"}, 0},
        {"B-frames with ctts", {"h264-bframes.mp4", "h264-bframes.mp4", "h264-bframes.mp4"}, 0},
        {"VisualOn AAC, the first frame dropped", {"h264-vo.mp4", "h264-vo-ref.mp4"}, 0, PrimingOfATick},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> clips;
        std::vector<ClipTables> tables;
        for (const char* name : c.clips) {
            clips.push_back(RecoveryClip(name));
            tables.push_back(TablesOf(clips.back()));
        }
        if (c.adjust != nullptr) c.adjust(tables);
        const std::optional<JoinPlan> plan = PlanJoin(tables, c.shareBlock);
        ASSERT_TRUE(plan);
        if (c.adjust == PrimingOfATick) {
            ASSERT_FALSE(plan->tracks.back().kept.empty());
            EXPECT_EQ(plan->tracks.back().kept.front().first, 1u);
        }
        EXPECT_FALSE(plan->largeOffsets);
        for (std::size_t k = 0; k < clips.size(); ++k) {
            const ClipPlacement& place = plan->clips[k];
            if (c.shareBlock != 0) {
                // Shared blocks lie at the same place of a block in both.
                EXPECT_EQ(place.targetOffset % c.shareBlock, 0u);
                EXPECT_EQ(place.sourceOffset % c.shareBlock, 0u);
            } else {
                // Only what the video needs.
                EXPECT_EQ(place.sourceOffset, tables[k].dataStart);
            }
        }
        const std::string video = JoinedBytes(clips, tables, *plan);

        // The project's check reads it as an intact clip of the clips'
        // length together.
        const ClipCheckResult check = CheckClipBoxes(video.size(), [&video](std::uint64_t at, std::span<unsigned char> to) {
            if (at > video.size() || to.size() > video.size() - at) return false;
            std::memcpy(to.data(), video.data() + at, to.size());
            return true;
        });
        EXPECT_EQ(check.condition, ClipCondition::Intact);
        const ClipTables joined = TablesOf(video);
        ASSERT_EQ(joined.tracks.size(), tables.front().tracks.size());
        double clipsSeconds = 0;
        for (const ClipTables& clip : tables)
            clipsSeconds += static_cast<double>(clip.tracks.front().mediaDuration) / clip.tracks.front().timeScale;
        EXPECT_NEAR(check.length.Whole().count(), clipsSeconds, 0.001);

        for (std::size_t t = 0; t < joined.tracks.size(); ++t) {
            const TrackTables& track = joined.tracks[t];
            const bool pictures = std::string_view(track.handler.data(), 4) == "vide";
            SCOPED_TRACE(pictures ? "pictures" : "sound");
            const std::vector<Sample> got = SamplesOf(track, video);
            const std::vector<FittedClip>& kept = plan->tracks[t].kept;
            ASSERT_EQ(kept.size(), pictures ? 0 : clips.size());
            std::size_t at = 0;
            std::uint64_t pictureStart = 0;
            for (std::size_t k = 0; k < clips.size(); ++k) {
                const TrackTables& own = tables[k].tracks[t];
                const std::vector<Sample> want = SamplesOf(own, clips[k]);
                const FittedClip fit = pictures ? FittedClip{0, 0, want.size()} : kept[k];
                ASSERT_LE(fit.last, want.size());
                ASSERT_LE(at + fit.silentBefore + (fit.last - fit.first), got.size());
                for (std::uint64_t i = 0; i < fit.silentBefore; ++i, ++at)
                    ASSERT_EQ(got[at].bytes, plan->silentFrame) << "clip " << k << " silent frame " << i;
                const std::uint64_t first = got[at].decode;
                for (std::size_t i = fit.first; i < fit.last; ++i) {
                    const Sample& sample = got[at + i - fit.first];
                    ASSERT_EQ(sample.bytes, want[i].bytes) << "clip " << k << " sample " << i;
                    EXPECT_EQ(sample.key, want[i].key);
                    EXPECT_EQ(sample.composition, want[i].composition);
                }
                if (pictures) {
                    EXPECT_EQ(first, pictureStart);
                } else {
                    // The first sound its edit shows plays with its first
                    // picture, to within half a frame.
                    std::size_t shown = 0;
                    while (shown < want.size() && want[shown].decode <= own.editStart)
                        ++shown;
                    --shown;
                    ASSERT_GE(shown, fit.first);
                    ASSERT_LT(shown, fit.last);
                    const double expected =
                        static_cast<double>(joined.tracks[t].editStart) +
                        static_cast<double>(pictureStart) * own.timeScale / tables[k].tracks.front().timeScale;
                    const double played = static_cast<double>(got[at + shown - fit.first].decode) +
                                          static_cast<double>(own.editStart - want[shown].decode);
                    EXPECT_LE(std::abs(played - expected), 512.0) << "clip " << k;
                }
                at += fit.last - fit.first;
                pictureStart += tables[k].tracks.front().mediaDuration;
            }
            if (!pictures) {
                for (const TimeRun& run : track.samples.times)
                    EXPECT_EQ(run.delta, 1024u) << "every AAC frame lasts the 1024 samples it decodes to";
            }
            EXPECT_EQ(at, got.size());
        }
    }
}

// Clips whose data lie past 4 GiB in the video: 64-bit chunk offsets,
// each moved by its clip's own step.
TEST(JoinPlan, ChunkOffsetsPast4GiBAreLarge) {
    const std::string clip = RecoveryClip("h264-aac.mp4");
    ClipTables big = TablesOf(clip);
    // As if each clip's last chunk came 3 GiB after its others.
    const std::uint64_t gap = std::uint64_t{3} << 30;
    for (TrackTables& track : big.tracks)
        if (std::string_view(track.handler.data(), 4) == "vide") track.samples.chunkOffsets.back() += gap;
    big.dataEnd += gap;
    big.fileSize += gap;
    const std::vector<ClipTables> tables{big, big, big};
    const std::optional<JoinPlan> plan = PlanJoin(tables, 4096);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->largeOffsets);
    EXPECT_GT(plan->clips[2].targetOffset, std::uint64_t{1} << 32);
    std::string movie;
    WriteJoinedMovie(tables, *plan, [&movie](std::string_view bytes) { movie += bytes; });
    const std::optional<ClipTables> joined = ClipTablesOf(big.fileType, movie, plan->fileSize);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(Descend(movie, {"moov", "trak", "mdia", "minf", "stbl", "co64"}));
    for (std::size_t t = 0; t < big.tracks.size(); ++t) {
        const std::vector<std::uint64_t>& own = big.tracks[t].samples.chunkOffsets;
        const std::vector<std::uint64_t>& offsets = joined->tracks[t].samples.chunkOffsets;
        if (std::string_view(big.tracks[t].handler.data(), 4) != "vide") {
            // The sound keeps its chunks, each moved by its clip's step, in
            // order, but for those whose frames all go, and a chunk of
            // silent frames where some are put in.
            std::vector<std::uint64_t> possible;
            for (std::size_t k = 0; k < 3; ++k) {
                if (plan->clips[k].silentFrames != 0) possible.push_back(plan->clips[k].silenceOffset);
                for (const std::uint64_t offset : own)
                    possible.push_back(offset + plan->clips[k].targetOffset - plan->clips[k].sourceOffset);
            }
            std::size_t next = 0;
            for (const std::uint64_t offset : offsets) {
                while (next < possible.size() && possible[next] != offset)
                    ++next;
                ASSERT_LT(next, possible.size()) << "offset " << offset;
                ++next;
            }
            continue;
        }
        ASSERT_EQ(offsets.size(), 3 * own.size());
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint64_t shift = plan->clips[k].targetOffset - plan->clips[k].sourceOffset;
            for (std::size_t i = 0; i < own.size(); ++i)
                EXPECT_EQ(offsets[k * own.size() + i], own[i] + shift);
        }
    }
}

// What a join by itself does not know goes to ffmpeg: G.711 sound as the
// clip holds it (only its pictures are read, the sound named as to be
// encoded), and clips whose tracks differ.
TEST(JoinPlan, OtherFormsAreNoJoinOfItsOwn) {
    const std::string alaw = RecoveryClip("h264-alaw.mp4");
    const auto ftyp = Child(alaw, "ftyp");
    const auto moov = Child(alaw, "moov");
    ASSERT_TRUE(ftyp && moov);
    const std::optional<ClipTables> pictures = ClipTablesOf(ftyp->whole, moov->whole, alaw.size());
    ASSERT_TRUE(pictures);
    EXPECT_TRUE(pictures->soundToEncode);
    ASSERT_EQ(pictures->tracks.size(), 1u);
    EXPECT_EQ(std::string_view(pictures->tracks.front().handler.data(), 4), "vide");
    // Sound to encode does not join with the same camera's clips without
    // sound, which these pictures alone would be.
    ClipTables silent = *pictures;
    silent.soundToEncode = false;
    EXPECT_TRUE(PlanJoin(std::vector<ClipTables>{silent, silent}, 0));
    EXPECT_FALSE(PlanJoin(std::vector<ClipTables>{*pictures, silent}, 0));
    const std::vector<ClipTables> mixed{TablesOf(RecoveryClip("h264-aac.mp4")), TablesOf(RecoveryClip("h264-none.mp4"))};
    EXPECT_FALSE(PlanJoin(mixed, 0));
    const std::vector<ClipTables> codecs{TablesOf(RecoveryClip("h264-none.mp4")), TablesOf(RecoveryClip("h265-none.mp4"))};
    EXPECT_FALSE(PlanJoin(codecs, 0));
    // AAC whose frames decode to another length than AAC-LC's (here its
    // AudioSpecificConfig says HE-AAC): its frames cannot be laid as long
    // as they decode.
    ClipTables sbr = TablesOf(RecoveryClip("h264-aac.mp4"));
    bool changed = false;
    for (TrackTables& track : sbr.tracks) {
        if (std::string_view(track.handler.data(), 4) != "soun") continue;
        // The DecoderSpecificInfo (tag 5) of "esds": 2 bytes or more, the
        // object type in the top 5 bits.
        std::string& bytes = track.descriptions;
        for (std::size_t at = bytes.find("esds"); at != std::string::npos && at + 1 < bytes.size(); ++at) {
            if (bytes[at] != 0x05) continue;
            std::size_t length = at + 1;
            while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) == 0x80)
                ++length;
            if (length + 1 >= bytes.size() || bytes[length] < 2) continue;
            bytes[length + 1] = static_cast<char>((5 << 3) | (bytes[length + 1] & 0x07));
            changed = true;
            break;
        }
    }
    ASSERT_TRUE(changed);
    const std::vector<ClipTables> heAac{sbr, sbr};
    EXPECT_FALSE(PlanJoin(heAac, 0));
}

// Opus packets are laid in whole frames as AAC frames are, each lasting
// what the tables state: only when every packet lasts the same, but for a
// clip's last, which its encoder may end early. Here the AAC clip's sound
// stands for Opus, its packets timed as each case says.
TEST(JoinPlan, OpusPacketsOfOneLengthJoin) {
    const ClipTables aac = TablesOf(RecoveryClip("h264-aac.mp4"));
    std::size_t sound = aac.tracks.size();
    for (std::size_t t = 0; t < aac.tracks.size(); ++t)
        if (std::string_view(aac.tracks[t].handler.data(), 4) == "soun") sound = t;
    ASSERT_LT(sound, aac.tracks.size());
    const std::vector<TimeRun>& own = aac.tracks[sound].samples.times;
    ASSERT_FALSE(own.empty());
    const std::uint32_t frame = own.front().delta;
    const std::uint32_t packets = aac.tracks[sound].samples.sampleCount;
    ASSERT_GT(packets, 4u);
    struct Case {
        const char* name;
        std::vector<TimeRun> times;
        bool joins;
    };
    const std::vector<Case> cases{
        {"every packet one frame", {{packets, frame}}, true},
        {"the last packet shorter", {{packets - 1, frame}, {1, frame / 2}}, true},
        {"a packet in the middle shorter", {{2, frame}, {1, frame / 2}, {packets - 3, frame}}, false},
        {"the last packet longer", {{packets - 1, frame}, {1, frame * 2}}, false},
        {"two lengths", {{packets / 2, frame}, {packets - packets / 2, frame / 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipTables opus = aac;
        opus.tracks[sound].codec = FourCC{'O', 'p', 'u', 's'};
        opus.tracks[sound].samples.times = c.times;
        const std::vector<ClipTables> clips{opus, opus};
        EXPECT_EQ(PlanJoin(clips, 0).has_value(), c.joins);
    }
}

} // namespace
} // namespace orvalen

namespace orvalen {
namespace {

// Clips held without their entries per sample and chunk, as a day's join
// holds them, make the same box when each clip's tables are given whole
// again as it writes.
TEST(JoinPlan, ShedEntriesGivenAgainMakeTheSameBox) {
    for (const char* name : {"h264-bframes.mp4", "h264-aac.mp4"}) {
        SCOPED_TRACE(name);
        const std::vector<ClipTables> whole(3, TablesOf(RecoveryClip(name)));
        std::vector<ClipTables> shed = whole;
        for (ClipTables& clip : shed)
            ShedSampleEntries(clip);
        const std::optional<JoinPlan> plan = PlanJoin(whole, 4096);
        const std::optional<JoinPlan> shedPlan = PlanJoin(shed, 4096);
        ASSERT_TRUE(plan && shedPlan);
        EXPECT_EQ(shedPlan->movieSize, plan->movieSize);
        std::string expected, got;
        WriteJoinedMovie(whole, *plan, [&expected](std::string_view bytes) { expected += bytes; });
        WriteJoinedMovie(
            shed, *shedPlan, [&whole](std::size_t clip) -> const ClipTables& { return whole[clip]; },
            [&got](std::string_view bytes) { got += bytes; });
        EXPECT_EQ(got, expected);
    }
}

} // namespace
} // namespace orvalen

namespace orvalen {
namespace {

// A day of pictures at a fine time scale outgrows the 32 bits of a
// version 0 "mdhd": the plan takes it, and the written header is wide
// with the whole duration. Only the edit's entry, written with 32 bits,
// still refuses a presentation that long.
TEST(JoinPlan, DurationsPast32BitsInHeadersOfVersion0) {
    struct Case {
        const char* name;
        std::uint32_t delta; // of every picture, in the track's time scale
        bool joined;         // whether the plan takes it
    };
    const Case cases[] = {
        {"as the clip is", 0, true},
        // 20 pictures of 2^28 ticks: 5.4e9 a clip, 1.6e10 the video; the
        // movie's time scale shows it in 1.6e9 ticks, within the edit's 32 bits.
        {"media past 32 bits", 1u << 28, true},
        // In the movie's time scale too: the edit cannot say so.
        {"presentation past 32 bits", 0xFFFFFFFFu, false},
    };
    const std::string clip = RecoveryClip("h264-none.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipTables tables = TablesOf(clip);
        ASSERT_EQ(tables.tracks.size(), 1u);
        TrackTables& video = tables.tracks.front();
        ASSERT_EQ(video.mediaHeader[8], 0) << "the fixture's mdhd is of version 0";
        ASSERT_TRUE(video.edited);
        if (c.delta != 0) {
            video.samples.times = {TimeRun{video.samples.sampleCount, c.delta}};
            video.mediaDuration = std::uint64_t{video.samples.sampleCount} * c.delta;
        }
        const std::vector<ClipTables> clips(3, tables);
        const std::optional<JoinPlan> plan = PlanJoin(clips, 0);
        ASSERT_EQ(plan.has_value(), c.joined);
        if (!plan) continue;
        const std::uint64_t media = 3 * video.mediaDuration;
        if (c.delta != 0) {
            ASSERT_GT(media, 0xFFFFFFFFu);
        }
        EXPECT_EQ(plan->tracks.front().mediaDuration, media);
        std::string movie;
        EXPECT_EQ(WriteJoinedMovie(clips, *plan, [&movie](std::string_view bytes) { movie += bytes; }),
                  plan->movieSize);
        const auto mdhd = Descend(movie, {"moov", "trak", "mdia", "mdhd"});
        ASSERT_TRUE(mdhd);
        const std::optional<MediaHeader> header = ReadMediaHeader(*mdhd);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->duration, media);
        EXPECT_EQ(header->timeScale, video.timeScale);
        EXPECT_EQ(mdhd->content[0], media > 0xFFFFFFFFu ? 1 : 0);
    }
}

} // namespace
} // namespace orvalen
