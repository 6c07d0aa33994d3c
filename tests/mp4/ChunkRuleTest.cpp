// The one rule of "stsc" and its users: the check of a clip cut short, the
// recovery's reference, the join's tables and the media counts refuse
// the same entries, on a real clip whose picture track's entries are
// spoilt in place.
#include "ClipFixtures.h"
#include "ClipTables.h"
#include "MediaCounts.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"
#include "RecoveryReference.h"
#include "SampleTableReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvalen {
namespace {

TEST(ChunkRule, JudgesTheEntriesAgainstTheChunksAndSamples) {
    struct Case {
        const char* name;
        std::vector<ChunkRun> runs;
        std::uint64_t chunks;
        std::uint64_t samples;
        bool whole;
    };
    const Case cases[] = {
        {"one sample a chunk", {{1, 1}}, 3, 3, true},
        {"runs of several", {{1, 2}, {3, 1}, {4, 3}}, 5, 2 * 2 + 1 + 2 * 3, true},
        {"no chunks, no samples", {}, 0, 0, true},
        {"no entries for samples", {}, 1, 1, false},
        {"from chunk 0", {{0, 1}, {2, 1}}, 3, 3, false},
        {"from chunk 2", {{2, 1}}, 3, 2, false},
        {"an entry names no later chunk", {{1, 1}, {2, 1}, {2, 2}}, 3, 3, false},
        {"an entry names a chunk past the last", {{1, 1}, {4, 1}}, 3, 3, false},
        {"a chunk of no sample", {{1, 0}, {2, 3}}, 2, 3, false},
        {"a sample more than stsz counts", {{1, 2}}, 2, 3, false},
        {"a sample fewer", {{1, 2}}, 2, 5, false},
        {"entries that overflow", {{1, 0xFFFFFFFF}}, 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckChunkRuns(c.runs, c.chunks, c.samples) == ClipCondition::Intact, c.whole);
    }
}

// The clip's bytes read at offsets, as the readers of a file read them.
ReadAt ReaderOf(const std::string& clip) {
    return [&clip](std::uint64_t at, std::span<unsigned char> to) {
        if (at > clip.size() || to.size() > clip.size() - at) return false;
        std::memcpy(to.data(), clip.data() + at, to.size());
        return true;
    };
}

struct Verdicts {
    ClipCondition checked;  // of the clip cut short
    bool referenced;        // a reference for the recovery
    bool tabled;            // tables for a join of its own
    ClipCondition counted;  // the media counts
};

Verdicts VerdictsOf(const std::string& clip) {
    Verdicts verdicts{};
    // Its "mdat" box, last in the file, cut short: only then does the
    // check read the sample tables.
    const std::string cut = clip.substr(0, clip.size() - 100);
    verdicts.checked = CheckClipBoxes(cut.size(), ReaderOf(cut)).condition;
    verdicts.referenced = ReadRecoveryReference(clip).has_value();
    const auto ftyp = Child(clip, "ftyp");
    const auto moov = Child(clip, "moov");
    verdicts.tabled = ftyp && moov && ClipTablesOf(ftyp->whole, moov->whole, clip.size()).has_value();
    verdicts.counted = ReadMediaCounts(clip.size(), ReaderOf(clip)).condition;
    return verdicts;
}

// The picture track's "stsc" holds (1,1) (2,2) (3,1) (6,2) (7,1) over 8
// chunks and 10 samples.
TEST(ChunkRule, EveryReaderRefusesWhatTheRuleRefuses) {
    struct Entry {
        std::size_t index;
        std::uint32_t firstChunk;
        std::uint32_t samplesPerChunk;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries; // set in place
        bool whole;
    };
    const Case cases[] = {
        {"as written", {}, true},
        {"from chunk 0", {{0, 0, 1}}, false},
        {"an entry names no later chunk", {{2, 2, 1}}, false},
        {"an entry names a chunk past the last", {{4, 9, 1}}, false},
        {"a chunk of no sample, the count kept", {{0, 1, 0}, {1, 2, 3}}, false},
        {"a sample more than stsz counts", {{4, 7, 2}}, false},
        {"a sample fewer", {{3, 6, 1}}, false},
    };
    const std::string clip = FixtureClip("h264-aac-faststart.mp4");
    const auto stsc = Descend(clip, {"moov", "trak", "mdia", "minf", "stbl", "stsc"});
    ASSERT_TRUE(stsc);
    const auto entriesAt = static_cast<std::size_t>(stsc->content.data() - clip.data()) + 8;
    ASSERT_EQ(Field(stsc->content, 4, 4), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string spoilt = clip;
        for (const Entry& entry : c.entries) {
            const std::size_t at = entriesAt + 12 * entry.index;
            for (int i = 0; i < 4; ++i) {
                spoilt[at + i] = static_cast<char>(entry.firstChunk >> (24 - 8 * i));
                spoilt[at + 4 + i] = static_cast<char>(entry.samplesPerChunk >> (24 - 8 * i));
            }
        }
        const Verdicts verdicts = VerdictsOf(spoilt);
        EXPECT_EQ(verdicts.checked, c.whole ? ClipCondition::CutShort : ClipCondition::Damaged) << "the check";
        EXPECT_EQ(verdicts.referenced, c.whole) << "the recovery's reference";
        EXPECT_EQ(verdicts.tabled, c.whole) << "the join's tables";
        EXPECT_EQ(verdicts.counted, c.whole ? ClipCondition::Intact : ClipCondition::Damaged) << "the media counts";
    }
}

} // namespace
} // namespace orvalen
