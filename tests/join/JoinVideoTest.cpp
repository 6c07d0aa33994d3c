// The video written to disk from clips on disk, by the platform's file
// copy: read back by the program's own check and tables, a stop between
// clips, and a clip that changed after it was planned.
#include "AppError.h"
#include "ClipCheck.h"
#include "JoinVideo.h"
#include "RecoveryFixtures.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

std::vector<std::u16string> WriteClips(const ScratchFolder& folder, std::initializer_list<const char*> names) {
    std::vector<std::u16string> paths;
    int n = 0;
    for (const char* name : names) {
        const std::u16string file = u"clip" + std::u16string(1, static_cast<char16_t>(u'0' + n++)) + u".mp4";
        std::ofstream(folder.HostPath(file), std::ios::binary) << RecoveryClip(name);
        paths.push_back(folder.Path() + u"\\" + file);
    }
    return paths;
}

TEST(JoinVideo, TheVideoOnDiskIsAnIntactClipOfTheClipsLength) {
    const ScratchFolder folder;
    const std::vector<std::u16string> paths =
        WriteClips(folder, {"h264-aac.mp4", "h264-aac-ref.mp4", "h264-aac.mp4"});
    const std::optional<OwnJoin> join = PrepareOwnJoin(paths);
    ASSERT_TRUE(join);
    const std::u16string video = folder.Path() + u"\\video.mp4";
    ASSERT_TRUE(WriteOwnJoin(*join, video, {}));
    const ClipCheckResult check = CheckClip(video);
    EXPECT_EQ(check.condition, ClipCondition::Intact);
    double seconds = 0;
    for (const std::u16string& path : paths)
        seconds += CheckClip(path).length.Whole().count();
    EXPECT_NEAR(check.length.Whole().count(), seconds, 0.001);
    const std::optional<ClipTables> tables = ReadClipTables(video).tables;
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->fileSize, std::filesystem::file_size(folder.HostPath(u"video.mp4")));
    // A video in the target is never replaced.
    EXPECT_THROW(WriteOwnJoin(*join, video, {}), AppError);
}

TEST(JoinVideo, AStopBetweenClipsEndsTheJoin) {
    const ScratchFolder folder;
    const std::optional<OwnJoin> join = PrepareOwnJoin(WriteClips(folder, {"h264-none.mp4", "h264-none-ref.mp4"}));
    ASSERT_TRUE(join);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(WriteOwnJoin(*join, folder.Path() + u"\\video.mp4", stop.get_token()));
}

TEST(JoinVideo, AClipThatChangedSinceItsPlanIsRefused) {
    const ScratchFolder folder;
    const std::vector<std::u16string> paths = WriteClips(folder, {"h264-aac.mp4", "h264-aac-ref.mp4"});
    const std::optional<OwnJoin> join = PrepareOwnJoin(paths);
    ASSERT_TRUE(join);
    // The second clip is now another camera's minute.
    std::ofstream(folder.HostPath(u"clip1.mp4"), std::ios::binary) << RecoveryClip("h264-none.mp4");
    try {
        WriteOwnJoin(*join, folder.Path() + u"\\video.mp4", {});
        FAIL() << "the changed clip was joined";
    } catch (const AppError& error) {
        EXPECT_EQ(error.Kind(), ErrorKind::ClipChanged);
    }
}

TEST(JoinVideo, ClipsOfFormsItDoesNotKnowGoToFfmpeg) {
    const ScratchFolder folder;
    EXPECT_FALSE(PrepareOwnJoin(WriteClips(folder, {"h264-alaw.mp4", "h264-alaw-ref.mp4"})));
    EXPECT_FALSE(PrepareOwnJoin({folder.Path() + u"\\missing.mp4"}));
    // A clip cut short has no moov box at its end.
    EXPECT_FALSE(PrepareOwnJoin(WriteClips(folder, {"h264-aac-killed.mp4"})));
}

} // namespace
} // namespace orvalen

namespace orvalen {
namespace {

// The reader of a clip's tables from its file says why it gives none: a
// file that cannot be opened keeps the platform's error, a file whose
// boxes do not tile it is damaged, and a form the join does not know is
// read but has no tables.
TEST(JoinVideo, TheTablesOfAFileOrWhyNone) {
    const ScratchFolder folder;
    struct Case {
        const char* name;
        std::u16string path;
        ClipCondition condition;
        bool tables;
        bool error;
        bool soundToEncode = false;
    };
    const std::vector<std::u16string> clips =
        WriteClips(folder, {"h264-aac.mp4", "h264-alaw.mp4", "h264-aac-killed.mp4"});
    const Case cases[] = {
        {"a clip it joins", clips[0], ClipCondition::Intact, true, false},
        // Its pictures, the sound named for ffmpeg to encode.
        {"G.711 sound", clips[1], ClipCondition::Intact, true, false, true},
        {"cut by a power loss", clips[2], ClipCondition::Damaged, false, false},
        {"no such file", folder.Path() + u"\\missing.mp4", ClipCondition::Unreadable, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipTablesRead read = ReadClipTables(c.path);
        EXPECT_EQ(read.condition, c.condition);
        EXPECT_EQ(read.tables.has_value(), c.tables);
        EXPECT_EQ(read.error.has_value(), c.error);
        if (read.tables) {
            EXPECT_EQ(read.tables->soundToEncode, c.soundToEncode);
        }
    }
}

} // namespace
} // namespace orvalen
