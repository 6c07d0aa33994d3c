// The one step that prepares a Run for both front ends, on real folders
// with the real check: what it refuses, with the data that the window and
// the console program each word, the free space of the target, and how
// long each video should be.
#include "PreparedRun.h"

#include "ClipFixtures.h"
#include "ErrorTexts.h"
#include "MergeTexts.h"
#include "RefusalTexts.h"
#include "RunTexts.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

std::string Box(const char* type, const std::string& contents) {
    const std::size_t size = 8 + contents.size();
    std::string box{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return box + type + contents;
}

// The smallest file the check finds intact.
std::string IntactClipBytes() {
    const std::string descriptions = Box("stsd", std::string(7, '\0') + '\1' + Box("avc1", std::string(28, '\0')));
    const std::string handler = Box("hdlr", std::string(8, '\0') + "vide");
    return Box("moov", Box("trak", Box("mdia", handler + Box("minf", Box("stbl", descriptions)))));
}

// A camera folder Porch, a target Videos, a Tools folder with an
// ffmpeg.exe and a TEMP; the Run's request for them.
class PreparedRunTest : public testing::Test {
protected:
    std::u16string AddClip(const std::u16string& relative, const std::string& bytes = IntactClipBytes()) {
        const fs::path path = scratch_.HostPath(u"Porch\\" + relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        clips_.push_back({scratch_.Path() + u"\\Porch\\" + relative});
        return clips_.back().path;
    }

    RunRequest Request() {
        scratch_.MakeFolder(u"Tools");
        std::ofstream(scratch_.HostPath(u"Tools\\ffmpeg.exe"), std::ios::binary) << "x";
        return {kGmtOffsets[kDefaultGmtOffset],
                LongestVideo::NoLimit,
                scratch_.Path() + u"\\Tools\\ffmpeg.exe",
                LeftOutChoice::Ask,
                scratch_.MakeFolder(u"Videos"),
                scratch_.MakeFolder(u"Temp"),
                {2019, 7, 18, 17, 39, 0},
                kUtf8CodePage,
                {u"/", u":", u"."}};
    }

    RunPreparation Prepare(const RunRequest& request, const VideoChooser& choose = nullptr) {
        return PrepareRun(request, std::make_shared<const std::vector<CollectedClip>>(clips_), readers_, choose, {},
                          {});
    }

    ScratchFolder scratch_;
    std::vector<CollectedClip> clips_;
    RunReaders readers_;
};

const RunRefusal* RefusalOf(const RunPreparation& prepared) { return std::get_if<RunRefusal>(&prepared); }

// The place of a kind among the refusal's kinds.
template <class Refused> std::size_t Kind() { return RunRefusal(Refused{}).index(); }

const PreparedRun* RunOf(const RunPreparation& prepared) {
    const auto* run = std::get_if<std::unique_ptr<PreparedRun>>(&prepared);
    return run ? run->get() : nullptr;
}

// A check that finds every clip intact, of the size its name's minute
// gives in bytes times a million, and a minute long.
ClipCheckResult SizedByMinute(const std::u16string& path) {
    const std::size_t minute = std::stoul(ToUtf8(path.substr(path.size() - 10, 2)));
    return {ClipCondition::Intact, {}, {1000, 60000, 60000}, minute * 1000000};
}

// Every refusal, made by a real folder or a reader that says so, and how
// each front end words the same data.
TEST_F(PreparedRunTest, EachRefusalCarriesItsDataAndBothFrontEndsWordIt) {
    struct Case {
        const char* what;
        std::function<void(RunRequest&)> arrange; // before the Run is prepared
        std::size_t kind;                         // which of the refusal's kinds
        std::function<std::u16string()> window;               // the window's message
        std::function<std::vector<std::u16string>()> console; // the console's lines
    };
    const std::u16string root = scratch_.Path();
    const std::u16string tools = root + u"\\Tools";
    const std::u16string target = root + u"\\Videos";
    const std::u16string video = target + u"\\Porch_2019_07_18_173900.mp4";
    const Case cases[] = {
        {"no ffmpeg.exe", [&](RunRequest&) { fs::remove(scratch_.HostPath(u"Tools\\ffmpeg.exe")); },
         Kind<refused::NoFfmpeg>(),
         [&] {
             return u"ffmpeg.exe was not found in \"" + tools +
                    u"\". Copy ffmpeg.exe into that folder, or start Orvalen from the folder that holds it.";
         },
         [&] { return std::vector<std::u16string>{u"ffmpeg.exe was not found at \"" + tools + u"\\ffmpeg.exe\"."}; }},
        {"no target folder", [&](RunRequest& request) { request.target_dir = root + u"\\Gone"; },
         Kind<refused::NoTarget>(), [&] { return u"The target folder \"" + root + u"\\Gone\" does not exist."; },
         [&] { return std::vector<std::u16string>{u"The target folder \"" + root + u"\\Gone\" does not exist."}; }},
        {"every clip left out", [&](RunRequest&) { AddClip(u"2019Y07M18D08H\\39M00S.mp4", ""); },
         Kind<refused::NothingToMerge>(),
         [&] {
             return u"None of the 1 clips can be merged:\r\n\r\n" + root +
                    u"\\Porch\\2019Y07M18D08H\\39M00S.mp4 (empty)";
         },
         [&] {
             return std::vector<std::u16string>{u"None of the 1 clips can be merged:",
                                                u"left out: " + root + u"\\Porch\\2019Y07M18D08H\\39M00S.mp4 (empty)"};
         }},
        {"an invalid clip date", [&](RunRequest&) { AddClip(u"2019Y02M30D08H\\39M00S.mp4"); },
         Kind<refused::InvalidDate>(),
         [&] { return std::u16string(u"'2019/2/30 8:39:0.0' is not a valid date and time"); },
         [&] { return std::vector<std::u16string>{u"'2019/2/30 8:39:0.0' is not a valid date and time"}; }},
        {"a video too large for FAT32",
         [&](RunRequest&) {
             readers_.check = SizedByMinute;
             readers_.fileSystemOf = [](const std::u16string&) { return std::u16string(u"FAT32"); };
             AddClip(u"2019Y07M18D08H\\39M00S.mp4"); // 39 MB
             AddClip(u"2019Y07M18D08H\\40M00S.mp4"); // and 40 MB: 79,000,000 bytes
             readers_.fileSystemOf = [](const std::u16string&) { return std::u16string(u"FAT32"); };
             readers_.check = [](const std::u16string& path) {
                 ClipCheckResult result = SizedByMinute(path);
                 result.size *= 100; // 3.9 GB and 4.0 GB
                 return result;
             };
         },
         Kind<refused::Oversized>(), [&] { return OversizedVideoMessage(video, 7900000000, u"FAT32", 4294967295); },
         [&] {
             return std::vector<std::u16string>{
                 OversizedVideoText(video, 7900000000, u"FAT32", 4294967295),
                 u"Nothing joined: --longest 1h or 1d makes shorter videos; or choose a target folder on a drive "
                 u"formatted as NTFS or exFAT."};
         }},
        {"clips left out and Stop",
         [&](RunRequest& request) {
             request.leftOut = LeftOutChoice::Stop;
             AddClip(u"2019Y07M18D08H\\39M00S.mp4");
             AddClip(u"2019Y07M18D08H\\40M00S.mp4", "");
         },
         Kind<refused::LeftOut>(),
         [&] {
             return u"1 of 2 clips cannot be merged and will be left out:\r\n\r\n" + root +
                    u"\\Porch\\2019Y07M18D08H\\40M00S.mp4 (empty)";
         },
         [&] {
             return std::vector<std::u16string>{u"left out: " + root + u"\\Porch\\2019Y07M18D08H\\40M00S.mp4 (empty)",
                                                u"Nothing joined: some clips would be left out (--left-out stop)."};
         }},
        {"too little free space",
         [&](RunRequest&) {
             readers_.check = SizedByMinute;
             readers_.freeSpaceOf = [](const std::u16string&) { return std::optional<std::uint64_t>(78999999); };
             AddClip(u"2019Y07M18D08H\\39M00S.mp4");
             AddClip(u"2019Y07M18D08H\\40M00S.mp4");
         },
         Kind<refused::NoSpace>(),
         [&] {
             return u"The videos would take 0.1 GB (79,000,000 bytes), but the drive of the target folder \"" + target +
                    u"\" has only 0.1 GB (78,999,999 bytes) free.\r\n\r\nChoose a target folder on a drive with more "
                    u"free space, or a source folder with fewer clips.";
         },
         [&] {
             return std::vector<std::u16string>{
                 u"The videos would take 0.1 GB (79,000,000 bytes), but the drive of the target folder \"" + target +
                     u"\" has only 0.1 GB (78,999,999 bytes) free.",
                 u"Nothing joined: choose a target folder on a drive with more free space, or a source folder with "
                 u"fewer clips."};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clips_.clear();
        readers_ = {};
        fs::remove_all(scratch_.HostPath(u"Porch"));
        RunRequest request = Request();
        c.arrange(request);
        if (clips_.empty()) AddClip(u"2019Y07M18D08H\\39M00S.mp4");
        const RunPreparation prepared = Prepare(request);
        const RunRefusal* refusal = RefusalOf(prepared);
        ASSERT_TRUE(refusal) << "prepared, not refused";
        EXPECT_EQ(refusal->index(), c.kind);
        EXPECT_EQ(ToUtf8(RefusalMessage(*refusal)), ToUtf8(c.window()));
        EXPECT_EQ(RefusalLines(*refusal), c.console());
        // Refused before anything is written.
        EXPECT_TRUE(fs::is_empty(scratch_.HostPath(u"Temp")));
    }
}

// The free space counts the videos that are written now, all their
// clips' bytes, and nothing when the system does not tell it.
TEST_F(PreparedRunTest, TheVideosWrittenNowMustFitTheTargetsFreeSpace) {
    readers_.check = SizedByMinute;
    AddClip(u"2019Y07M18D08H\\39M00S.mp4"); // 39 MB, video 1
    AddClip(u"2019Y07M18D08H\\40M00S.mp4"); // 40 MB, video 1
    AddClip(u"2019Y07M18D09H\\10M00S.mp4"); // 10 MB, video 2
    const auto skipFirst = [](const MergePlan&, std::span<const PlanItem>, std::span<const PreparedVideo> videos) {
        std::vector<VideoUse> uses(videos.size(), VideoUse::Write);
        uses[0] = VideoUse::Skip;
        return uses;
    };
    const auto laterSecond = [](const MergePlan&, std::span<const PlanItem>, std::span<const PreparedVideo> videos) {
        std::vector<VideoUse> uses(videos.size(), VideoUse::Write);
        uses[1] = VideoUse::Later;
        return uses;
    };
    struct Case {
        const char* what;
        std::optional<std::uint64_t> free;
        VideoChooser choose;
        bool refused;
    };
    const Case cases[] = {
        {"fits exactly", 89000000, nullptr, false},
        {"one byte short", 88999999, nullptr, true},
        {"unknown free space", std::nullopt, nullptr, false},
        {"a video made already is not counted", 10000000, skipFirst, false},
        {"nor is one left for later", 79000000, laterSecond, false},
        {"but the others are", 78999999, laterSecond, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readers_.freeSpaceOf = [&c](const std::u16string&) { return c.free; };
        const RunPreparation prepared = Prepare(Request(), c.choose);
        if (!c.refused) {
            ASSERT_TRUE(RunOf(prepared));
            continue;
        }
        const RunRefusal* refusal = RefusalOf(prepared);
        ASSERT_TRUE(refusal);
        const auto* noSpace = std::get_if<refused::NoSpace>(refusal);
        ASSERT_TRUE(noSpace);
        EXPECT_EQ(noSpace->needed, *c.free + 1);
        EXPECT_EQ(noSpace->free, *c.free);
        EXPECT_EQ(noSpace->target, scratch_.Path() + u"\\Videos");
    }
}

// With a reader of its own joins (the console program's), ffmpeg is
// wanted only for a video written now that the reader cannot join, and a
// video whose blocks the target shares counts for the free space what the
// reader says it adds. Without one (the window), a missing ffmpeg refuses
// before any clip is read.
TEST_F(PreparedRunTest, FfmpegIsWantedOnlyForTheVideosTheConsoleCannotJoinItself) {
    // The check reads clips on several threads.
    std::mutex reading;
    std::vector<std::u16string> read;
    readers_.check = [&read, &reading](const std::u16string& path) {
        const std::lock_guard lock(reading);
        read.push_back(path);
        return SizedByMinute(path);
    };
    AddClip(u"2019Y07M18D08H\\39M00S.mp4"); // 39 MB, video 1
    AddClip(u"2019Y07M18D08H\\40M00S.mp4"); // 40 MB, video 1
    AddClip(u"2019Y07M18D09H\\10M00S.mp4"); // 10 MB, video 2
    const auto skipSecond = [](const MergePlan&, std::span<const PlanItem>, std::span<const PreparedVideo> videos) {
        std::vector<VideoUse> uses(videos.size(), VideoUse::Write);
        uses[1] = VideoUse::Skip;
        return uses;
    };
    struct Case {
        const char* what;
        bool ownReader;
        bool joinsSecond; // the reader joins the second video too
        std::optional<std::uint64_t> sharedFirst;
        bool ffmpegThere;
        VideoChooser choose;
        std::optional<std::uint64_t> free;
        std::size_t refusal; // a kind, or kNone
    };
    constexpr std::size_t kNone = std::variant_npos;
    const Case cases[] = {
        {"every video its own", true, true, std::nullopt, false, nullptr, std::nullopt, kNone},
        {"one for ffmpeg, which is missing", true, false, std::nullopt, false, nullptr, std::nullopt,
         Kind<refused::NoFfmpeg>()},
        {"one for ffmpeg, which is there", true, false, std::nullopt, true, nullptr, std::nullopt, kNone},
        {"the one for ffmpeg made already", true, false, std::nullopt, false, skipSecond, std::nullopt, kNone},
        {"the window's, ffmpeg missing", false, true, std::nullopt, false, nullptr, std::nullopt,
         Kind<refused::NoFfmpeg>()},
        {"shared blocks: what it adds fits", true, false, 1000, true, nullptr, 10001000, kNone},
        {"shared blocks: one byte short", true, false, 1000, true, nullptr, 10000999, Kind<refused::NoSpace>()},
        {"not shared: its whole size", true, false, std::nullopt, true, nullptr, 88999999, Kind<refused::NoSpace>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read.clear();
        std::vector<std::vector<std::u16string>> asked;
        readers_.ownJoin = nullptr;
        if (c.ownReader) {
            readers_.ownJoin = [&](std::span<const OwnJoinClip> clips,
                                   const std::u16string& target) -> std::optional<OwnJoinOffer> {
                EXPECT_EQ(target, scratch_.Path() + u"\\Videos");
                std::vector<std::u16string> paths;
                for (const OwnJoinClip& clip : clips) {
                    EXPECT_EQ(clip.rebuild, nullptr);
                    paths.emplace_back(clip.path);
                }
                asked.push_back(paths);
                if (paths.front() == clips_[2].path && !c.joinsSecond) return std::nullopt;
                return OwnJoinOffer{paths.front() == clips_[0].path ? c.sharedFirst : std::nullopt, {}};
            };
        }
        readers_.freeSpaceOf = [&c](const std::u16string&) { return c.free; };
        RunRequest request = Request();
        if (!c.ffmpegThere) request.ffmpeg = scratch_.Path() + u"\\Tools\\none.exe";
        const RunPreparation prepared = Prepare(request, c.choose);
        if (c.refusal == kNone) {
            const PreparedRun* run = RunOf(prepared);
            ASSERT_TRUE(run);
            ASSERT_EQ(run->Videos().size(), 2u);
            EXPECT_EQ(run->Videos()[0].OwnJoined(), c.ownReader);
            EXPECT_EQ(run->Videos()[1].OwnJoined(), c.ownReader && c.joinsSecond && !c.choose);
            // The reason ffmpeg joins a video written, decided here once.
            for (const PreparedVideo& video : run->Videos()) {
                const FfmpegJoin* ffmpeg = std::get_if<FfmpegJoin>(&video.join);
                if (ffmpeg == nullptr || video.use != VideoUse::Write) continue;
                EXPECT_EQ(ffmpeg->reason, c.ownReader ? FfmpegReason::Form : FfmpegReason::EveryVideo);
            }
            EXPECT_EQ(run->NeedsFfmpeg(), !c.ownReader || (!c.joinsSecond && !c.choose));
            // Asked only of the videos written now, with their clips.
            std::vector<std::vector<std::u16string>> expected;
            if (c.ownReader) expected.push_back({clips_[0].path, clips_[1].path});
            if (c.ownReader && !c.choose) expected.push_back({clips_[2].path});
            EXPECT_EQ(asked, expected);
            continue;
        }
        const RunRefusal* refusal = RefusalOf(prepared);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->index(), c.refusal);
        if (const auto* noFfmpeg = std::get_if<refused::NoFfmpeg>(refusal)) {
            EXPECT_EQ(noFfmpeg->ffmpeg, request.ffmpeg);
            // The window's, and the console's with no reader, refuse first.
            EXPECT_EQ(read.empty(), !c.ownReader);
        }
        if (const auto* noSpace = std::get_if<refused::NoSpace>(refusal)) {
            EXPECT_EQ(noSpace->needed, *c.free + 1);
        }
    }
}

// The clips left out that a Run names: those of the videos it writes or
// skips, not those of a video left for later, which a later Run names.
TEST_F(PreparedRunTest, TheClipsLeftOutOfAVideoLeftForLaterAreNotNamed) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    const std::u16string named = AddClip(u"2019Y07M18D08H\\40M00S.mp4", "");
    AddClip(u"2019Y07M18D09H\\10M00S.mp4");
    AddClip(u"2019Y07M18D09H\\11M00S.mp4", "");
    const auto laterSecond = [](const MergePlan&, std::span<const PlanItem>, std::span<const PreparedVideo> videos) {
        std::vector<VideoUse> uses(videos.size(), VideoUse::Write);
        uses[1] = VideoUse::Later;
        return uses;
    };
    const RunPreparation prepared = Prepare(Request(), laterSecond);
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->LeftOut().size(), 1u);
    EXPECT_EQ(run->LeftOut()[0].path, named);
    EXPECT_EQ(run->LeftOut()[0].condition, ClipCondition::Empty);
    EXPECT_EQ(run->Decision().leftOut.size(), 2u);
}

// A concat list has one entry a line: a clip whose path holds a line break
// (a POSIX folder's name may) is left out unread, named with its reason,
// and the other clips are merged.
TEST_F(PreparedRunTest, AClipWithALineBreakInItsNameIsLeftOutUnread) {
    const std::u16string root = scratch_.Path();
    const std::vector<std::u16string> broken{root + u"\\Back\nyard\\2019Y07M18D08H\\39M00S.mp4",
                                             root + u"\\Back\ryard\\2019Y07M18D08H\\39M00S.mp4"};
    for (const std::u16string& path : broken)
        clips_.push_back({path});
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    AddClip(u"2019Y07M18D08H\\40M00S.mp4");
    std::vector<std::u16string> read;
    std::mutex reading;
    readers_.check = [&](const std::u16string& path) {
        const std::lock_guard lock(reading);
        read.push_back(path);
        return CheckClip(path);
    };

    const RunPreparation prepared = Prepare(Request());
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    EXPECT_EQ(read.size(), 2u);
    for (const std::u16string& path : read)
        EXPECT_EQ(path.find_first_of(u"\r\n"), std::u16string::npos);
    ASSERT_EQ(run->Decision().leftOut.size(), 2u);
    for (std::size_t i = 0; i < broken.size(); ++i) {
        EXPECT_EQ(run->Decision().leftOut[i].path, broken[i]);
        EXPECT_EQ(LeftOutLine(broken[i], run->Decision().leftOut[i].condition),
                  u"left out: " + broken[i] + u" (a line break in its name)");
    }
    ASSERT_EQ(run->Plan().merge.lists.size(), 1u);
    EXPECT_EQ(run->Videos()[0].clips, 2u);
    const std::string list = ListBytes(run->Items(), run->Plan().merge.lists[0]);
    EXPECT_EQ(list.find("yard"), std::string::npos) << list;
}

// A clip that the search found to be a link out of its folder is left out
// unread, though its file is an intact clip, and named with its reason;
// a Run that may leave no clip out is refused for it.
TEST_F(PreparedRunTest, AClipThatIsALinkOutIsLeftOutUnread) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    const std::u16string linked = AddClip(u"2019Y07M18D08H\\40M00S.mp4");
    clips_.back().linkOut = true;
    AddClip(u"2019Y07M18D08H\\41M00S.mp4");
    std::vector<std::u16string> read;
    std::mutex reading;
    readers_.check = [&](const std::u16string& path) {
        const std::lock_guard lock(reading);
        read.push_back(path);
        return CheckClip(path);
    };
    RunRequest request = Request();

    const RunPreparation prepared = Prepare(request);
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(std::count(read.begin(), read.end(), linked), 0);
    ASSERT_EQ(run->LeftOut().size(), 1u);
    EXPECT_EQ(LeftOutLine(run->LeftOut()[0].path, run->LeftOut()[0].condition),
              u"left out: " + linked + u" (a link out of the folder)");
    EXPECT_EQ(run->Videos()[0].clips, 2u);

    request.leftOut = LeftOutChoice::Stop;
    const RunPreparation stopped = Prepare(request);
    const RunRefusal* refusal = RefusalOf(stopped);
    ASSERT_TRUE(refusal);
    const auto* leftOut = std::get_if<refused::LeftOut>(refusal);
    ASSERT_TRUE(leftOut);
    ASSERT_EQ(leftOut->leftOut.size(), 1u);
    EXPECT_EQ(leftOut->leftOut[0].condition, ClipCondition::LinkOutOfFolder);
}

// A stop asked before the check, or while the damaged clips are read for
// their rebuilds, ends the preparation as Stopped: no refusal and no Run,
// and nothing in TEMP.
TEST_F(PreparedRunTest, AStopDuringThePreparationGivesStoppedAndNoRun) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    AddClip(u"2019Y07M18D08H\\40M00S.mp4");
    AddClip(u"2019Y07M18D08H\\41M00S.mp4");
    const struct {
        const char* when;
        bool beforeTheCheck;
    } cases[] = {{"before the check", true}, {"while the rebuilds are planned", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        std::stop_source stop;
        if (c.beforeTheCheck) stop.request_stop();
        std::size_t checked = 0;
        std::mutex counting;
        // Every clip but the first is damaged: two rebuilds to plan.
        readers_.check = [&](const std::u16string& path) {
            const std::lock_guard lock(counting);
            ++checked;
            return path == clips_[0].path ? SizedByMinute(path) : ClipCheckResult{ClipCondition::Damaged, {}};
        };
        const PrepareProgress progress{[](std::size_t) {}, [&](std::size_t, std::size_t) { stop.request_stop(); }};
        const RunPreparation prepared =
            PrepareRun(Request(), std::make_shared<const std::vector<CollectedClip>>(clips_), readers_, nullptr,
                       progress, stop.get_token());
        EXPECT_TRUE(WasStopped(prepared));
        EXPECT_EQ(checked, c.beforeTheCheck ? 0u : clips_.size());
        EXPECT_TRUE(fs::is_empty(scratch_.HostPath(u"Temp")));
    }
}

// How each video is joined is decided once, when the Run is prepared: the
// console's reader is offered each clip as the join will read it (a
// rebuilt clip with its rebuild, not as its reference), a video with a
// clip cut short too; one the reader refuses goes to ffmpeg, for a clip
// cut short for that reason.
TEST_F(PreparedRunTest, EachVideoIsOfferedWithItsClipsAsTheJoinReadsThem) {
    const std::string clip = FfmpegClip();
    std::string cut = clip.substr(0, 1280); // the first frame only, and no index
    cut.replace(40, 4, std::string(4, '\0'));
    const std::string faststart = FixtureClip("h264-aac-faststart.mp4");
    const std::u16string whole = AddClip(u"2019Y07M18D08H\\39M00S.mp4", clip);
    const std::u16string damaged = AddClip(u"2019Y07M18D08H\\40M00S.mp4", cut);
    const std::u16string other = AddClip(u"2019Y07M18D09H\\10M00S.mp4", faststart);
    const std::u16string shortened =
        AddClip(u"2019Y07M18D09H\\11M00S.mp4", faststart.substr(0, faststart.size() * 3 / 4));
    readers_.freeSpaceOf = [](const std::u16string&) { return std::nullopt; };
    std::vector<std::vector<std::pair<std::u16string, bool>>> offered; // each clip's path, and whether rebuilt
    const ClipRebuild* offeredRebuild = nullptr;
    bool joinsCutShort = true;
    readers_.ownJoin = [&](std::span<const OwnJoinClip> clips, const std::u16string&) -> std::optional<OwnJoinOffer> {
        auto& video = offered.emplace_back();
        for (const OwnJoinClip& c : clips) {
            video.emplace_back(c.path, c.rebuild != nullptr);
            if (c.rebuild != nullptr) offeredRebuild = c.rebuild;
        }
        if (!joinsCutShort && clips.back().path == shortened) return std::nullopt;
        return OwnJoinOffer{};
    };

    for (const bool joins : {true, false}) {
        SCOPED_TRACE(joins ? "the reader joins the clip cut short" : "the reader refuses it");
        joinsCutShort = joins;
        offered.clear();
        const RunPreparation prepared = Prepare(Request());
        const PreparedRun* run = RunOf(prepared);
        ASSERT_TRUE(run);
        ASSERT_EQ(run->Decision().rebuilds.size(), 1u);
        ASSERT_EQ(run->Videos().size(), 2u);
        using Offered = std::vector<std::pair<std::u16string, bool>>;
        const std::vector<Offered> expected{Offered{{whole, false}, {damaged, true}},
                                            Offered{{other, false}, {shortened, false}}};
        EXPECT_EQ(offered, expected);
        EXPECT_EQ(offeredRebuild, &run->Decision().rebuilds[0]);
        EXPECT_TRUE(run->Videos()[0].OwnJoined());
        EXPECT_EQ(run->Videos()[1].OwnJoined(), joins);
        const FfmpegJoin* second = std::get_if<FfmpegJoin>(&run->Videos()[1].join);
        if (!joins) {
            ASSERT_TRUE(second);
            EXPECT_EQ(second->reason, FfmpegReason::CutShort);
        }
        EXPECT_EQ(run->NeedsFfmpeg(), !joins);
    }
}

// Each video's expected length: an intact clip whole, a clip rebuilt after
// a power cut with the frame it keeps, a clip cut short with what it holds.
TEST_F(PreparedRunTest, EachVideoLastsAsLongAsWhatItsClipsKeep) {
    const std::string clip = FfmpegClip();  // two frames of a tenth of a second
    std::string cut = clip.substr(0, 1280); // the first frame only, and no index
    cut.replace(40, 4, std::string(4, '\0'));
    const std::string faststart = FixtureClip("h264-aac-faststart.mp4");
    const std::u16string whole = AddClip(u"2019Y07M18D08H\\39M00S.mp4", clip);
    AddClip(u"2019Y07M18D08H\\40M00S.mp4", cut);
    const std::u16string other = AddClip(u"2019Y07M18D09H\\10M00S.mp4", faststart);
    const std::u16string shortened =
        AddClip(u"2019Y07M18D09H\\11M00S.mp4", faststart.substr(0, faststart.size() * 3 / 4));
    readers_.freeSpaceOf = [](const std::u16string&) { return std::nullopt; };

    const RunPreparation prepared = Prepare(Request());
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->Decision().rebuilt.size(), 1u);
    ASSERT_EQ(run->Decision().cutShort.size(), 1u);
    ASSERT_EQ(run->Videos().size(), 2u);
    const ClipCheckResult wholeCheck = CheckClip(whole);
    const ClipCheckResult otherCheck = CheckClip(other);
    const ClipCheckResult shortCheck = CheckClip(shortened);
    ASSERT_EQ(shortCheck.condition, ClipCondition::CutShort);
    EXPECT_EQ(run->Videos()[0].clips, 2u);
    EXPECT_DOUBLE_EQ(run->Videos()[0].length.count(), wholeCheck.length.Whole().count() + 0.1);
    EXPECT_EQ(run->Videos()[1].clips, 2u);
    EXPECT_DOUBLE_EQ(run->Videos()[1].length.count(),
                     otherCheck.length.Whole().count() + shortCheck.length.Kept().count());
    EXPECT_LT(shortCheck.length.Kept(), shortCheck.length.Whole());
    EXPECT_EQ(run->Videos()[1].size, faststart.size() + faststart.size() * 3 / 4);
}

} // namespace
} // namespace orvalen
