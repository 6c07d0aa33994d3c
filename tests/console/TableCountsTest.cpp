// The moves' counts of a clip that the program joins itself, from the
// tables its video is written from, against the counts its own index gives
// when it is read again (ReadMediaCounts): on the recovery's real clips of
// every form the program joins, and on rebuilt clips as their rebuild
// makes them.
#include "ClipFixtures.h"
#include "ClipRebuild.h"
#include "MemoryBoxes.h"
#include "JoinVideo.h"
#include "MediaCounts.h"
#include "RecoveryFixtures.h"
#include "TableCounts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace orvalen {
namespace {

MediaCounts CountsRead(const std::string& bytes) {
    return ReadMediaCounts(bytes.size(), [&bytes](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return true;
    });
}

void ExpectSameCounts(const MediaCounts& fromTables, const MediaCounts& read) {
    EXPECT_EQ(fromTables.condition, read.condition);
    ASSERT_EQ(fromTables.tracks.size(), read.tracks.size());
    for (std::size_t t = 0; t < read.tracks.size(); ++t) {
        SCOPED_TRACE(t);
        const TrackCounts& a = fromTables.tracks[t];
        const TrackCounts& b = read.tracks[t];
        EXPECT_EQ(a.handler, b.handler);
        EXPECT_EQ(a.timeScale, b.timeScale);
        EXPECT_EQ(a.samples, b.samples);
        EXPECT_EQ(a.keptSamples, b.keptSamples);
        EXPECT_EQ(a.keptTicks, b.keptTicks);
        EXPECT_EQ(a.skippedTicks, b.skippedTicks);
        EXPECT_EQ(a.longestSample, b.longestSample);
        EXPECT_EQ(a.usualSample, b.usualSample);
    }
}

// The counts as the moves take them from a join's tables, their entries
// per sample shed as a prepared Run holds them.
std::optional<MediaCounts> CountsFromTables(const std::string& bytes) {
    std::optional<ClipTables> tables = ClipTablesOfFile(bytes);
    if (!tables) return std::nullopt;
    ShedSampleEntries(*tables);
    return MediaCountsOf(*tables);
}

TEST(TableCounts, TheCountsFromAJoinsTablesAreThoseTheClipsIndexGives) {
    // Every form the program joins: H.264 and H.265, AAC or no sound,
    // with B-frames ("ctts") or without, one picture track alone.
    for (const char* name : {"h264-aac.mp4", "h264-aac-ref.mp4", "h264-none.mp4", "h264-b1-none.mp4",
                             "h264-b3-aac.mp4", "h264-bframes.mp4", "h264-vo.mp4", "h265-aac.mp4", "h265-none.mp4",
                             "h265-b4-aac.mp4", "h265-b4-none.mp4"}) {
        SCOPED_TRACE(name);
        const std::string clip = RecoveryClip(name);
        const std::optional<MediaCounts> counts = CountsFromTables(clip);
        ASSERT_TRUE(counts) << "the program does not join it";
        ExpectSameCounts(*counts, CountsRead(clip));
    }
}

// A clip cut short (its index at the front, its data cut) is joined with
// the samples it holds whole: the counts from its tables are what its own
// index keeps, track by track, wherever the cut falls. A cut before a
// track's first whole sample leaves the program nothing of it to join,
// and the clip goes to ffmpeg.
TEST(TableCounts, TheCountsOfAClipCutShortAreWhatItKeeps) {
    struct Case {
        const char* name;
        double share; // of the file that is left
        bool joins;
    };
    const Case cases[] = {
        {"h264-aac-faststart.mp4", 0.95, true}, {"h264-aac-faststart.mp4", 0.8, true},
        {"h264-aac-faststart.mp4", 0.65, true}, {"h265-aac-faststart.mp4", 0.9, true},
        {"h265-aac-faststart.mp4", 0.95, true},
        // Before the sound's first chunk (h264) or any picture's (both).
        {"h264-aac-faststart.mp4", 0.5, false}, {"h264-aac-faststart.mp4", 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(c.share));
        const std::string whole = FixtureClip(c.name);
        const auto ftyp = Child(whole, "ftyp");
        const auto moov = Child(whole, "moov");
        ASSERT_TRUE(ftyp && moov);
        const std::string cut = whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * c.share));
        std::optional<ClipTables> tables = ClipTablesOf(ftyp->whole, moov->whole, cut.size(), SamplesBeyondEnd::LeftOut);
        EXPECT_FALSE(ClipTablesOf(ftyp->whole, moov->whole, cut.size())) << "refused unless asked";
        ASSERT_EQ(tables.has_value(), c.joins);
        if (!tables) continue;
        ShedSampleEntries(*tables);
        const MediaCounts fromTables = MediaCountsOf(*tables);
        const MediaCounts read = CountsRead(cut);
        ASSERT_EQ(read.condition, ClipCondition::CutShort);
        ASSERT_EQ(fromTables.tracks.size(), read.tracks.size());
        for (std::size_t t = 0; t < read.tracks.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(fromTables.tracks[t].handler, read.tracks[t].handler);
            EXPECT_EQ(fromTables.tracks[t].keptSamples, read.tracks[t].keptSamples);
            EXPECT_EQ(fromTables.tracks[t].keptTicks, read.tracks[t].keptTicks);
        }
    }
}

TEST(TableCounts, TheCountsOfARebuiltClipAreThoseOfTheClipItsRebuildWrites) {
    for (const char* form : {"h264-aac", "h264-none", "h264-b3-aac", "h265-aac", "h265-b4-none"}) {
        SCOPED_TRACE(form);
        const std::string reference = RecoveryClip(std::string(form) + "-ref.mp4");
        const std::string cut = RecoveryClip(std::string(form) + "-killed.mp4");
        const std::optional<RebuildPlan> plan = PlanRebuild(reference, cut);
        ASSERT_TRUE(plan);
        const std::string rebuilt = RebuiltClipBytes(*plan, cut);
        const std::optional<MediaCounts> counts = CountsFromTables(rebuilt);
        ASSERT_TRUE(counts) << "the program does not join the rebuilt clip";
        ExpectSameCounts(*counts, CountsRead(rebuilt));
    }
}

} // namespace
} // namespace orvalen
