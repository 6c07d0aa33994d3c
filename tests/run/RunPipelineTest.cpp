// The Run's steps as a front end calls them, on real folders and with the
// real search and check, without a window: the script is handed to a
// launcher that only records it.
#include "RunPipeline.h"

#include "ClipFixtures.h"
#include "PreparedRun.h"
#include "RunFolder.h"
#include "ScratchFolder.h"
#include "ScriptExecution.h"
#include "Utf.h"
#include "VideoSizes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

const LocalTime kNow{2019, 7, 18, 17, 39, 0};

// An MP4 box with a 32-bit size.
std::string Box(const char* type, const std::string& contents) {
    const std::size_t size = 8 + contents.size();
    std::string box{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return box + type + contents;
}

// The smallest file the check finds intact: a "moov" box with one video
// track that has a sample description.
std::string IntactClipBytes() {
    const std::string descriptions = Box("stsd", std::string(7, '\0') + '\1' + Box("avc1", std::string(28, '\0')));
    const std::string handler = Box("hdlr", std::string(8, '\0') + "vide");
    return Box("moov", Box("trak", Box("mdia", handler + Box("minf", Box("stbl", descriptions)))));
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A camera folder with clips below it and a TEMP beside it.
class RunPipelineTest : public testing::Test {
protected:
    void AddClip(const std::u16string& relative, const std::string& bytes = IntactClipBytes()) {
        WriteFile(scratch_.HostPath(u"Porch\\" + relative), bytes);
    }

    // The request as a front end makes it: ffmpeg.exe in a Tools folder, the
    // videos into Videos, TEMP beside them.
    RunRequest Request() {
        WriteFile(scratch_.HostPath(u"Tools\\ffmpeg.exe"), "x");
        return {*FindGmtOffset(9),
                LongestVideo::NoLimit,
                scratch_.Path() + u"\\Tools\\ffmpeg.exe",
                LeftOutChoice::Ask,
                scratch_.MakeFolder(u"Videos"),
                scratch_.MakeFolder(u"Temp"),
                kNow,
                kUtf8CodePage,
                {u"/", u":", u"."}};
    }

    // Search and prepare, as the front end runs them on its worker.
    RunPreparation SearchAndPrepare(const RunRequest& request) {
        OrStopped<FoundClips> found = SearchClips(scratch_.Path() + u"\\Porch", nullptr, {});
        EXPECT_FALSE(WasStopped(found));
        auto clips = std::make_shared<const std::vector<CollectedClip>>(std::move(std::get<FoundClips>(found).clips));
        return PrepareRun(request, clips, readers_, nullptr, {}, {});
    }

    // The prepared Run carried out as the window carries it out
    // (CarryOutPreparedRun with the Run's ScriptExecution).
    static OrStopped<Finished> CarryOut(const PreparedRun& run, const OpenScript& openScript,
                                        std::stop_token stop = {}) {
        ScriptExecution execution(openScript);
        return CarryOutPreparedRun(run, execution, std::move(stop));
    }

    std::u16string Clip(const std::u16string& relative) const { return scratch_.Path() + u"\\Porch\\" + relative; }

    ScratchFolder scratch_;
    // The real check; the target's file system and free space unknown, so
    // that neither refuses a Run unless a test says so.
    RunReaders readers_{CheckClip, [](const std::u16string&) { return std::u16string(); },
                        [](const std::u16string&) { return std::optional<std::uint64_t>(); }};
};

PreparedRun* RunOf(RunPreparation& prepared) {
    auto* run = std::get_if<std::unique_ptr<PreparedRun>>(&prepared);
    return run ? run->get() : nullptr;
}

TEST_F(RunPipelineTest, ARealFolderIsSearchedCheckedPlannedAndWrittenWithTheClipsLeftOutNamed) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    AddClip(u"2019Y07M18D08H\\40M00S.mp4", ""); // empty: left out, its run goes on
    AddClip(u"2019Y07M18D08H\\41M00S.mp4");
    AddClip(u"2019Y07M18D09H\\10M00S.mp4");
    AddClip(u"2019Y07M18D09H\\notes.mp4"); // no clip path: never listed
    const RunRequest request = Request();

    RunPreparation prepared = SearchAndPrepare(request);
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->Clips().size(), 4u);
    ASSERT_EQ(run->Decision().leftOut.size(), 1u);
    EXPECT_EQ(run->Decision().leftOut[0].path, Clip(u"2019Y07M18D08H\\40M00S.mp4"));
    EXPECT_EQ(run->Decision().leftOut[0].condition, ClipCondition::Empty);
    EXPECT_TRUE(run->Decision().NeedsQuestion());

    std::vector<std::u16string> opened;
    CarryOut(*run, [&](const std::u16string& script) { opened.push_back(script); });

    const std::u16string folder = request.tmp_dir + u"\\Orvalen_20190718_173900";
    ASSERT_EQ(opened, std::vector<std::u16string>{folder + u"\\qv_veyo_int.bat"});
    const fs::path hostFolder = scratch_.HostPath(u"Temp\\Orvalen_20190718_173900");
    EXPECT_EQ(Entries(hostFolder), (std::set<std::string>{"qv_Porch_2019_07_18_173900.txt",
                                                          "qv_Porch_2019_07_18_181000.txt", "qv_veyo_int.bat"}));
    EXPECT_EQ(scratch_.ReadBytes(u"Temp\\Orvalen_20190718_173900\\qv_Porch_2019_07_18_173900.txt"),
              "file '" + ToUtf8(Clip(u"2019Y07M18D08H\\39M00S.mp4")) + "'\r\nfile '" +
                  ToUtf8(Clip(u"2019Y07M18D08H\\41M00S.mp4")) + "'\r\n");
    EXPECT_EQ(scratch_.ReadBytes(u"Temp\\Orvalen_20190718_173900\\qv_veyo_int.bat"), run->Plan().merge.script.bytes);
}

// An intact clip of `size` bytes whose data the disk does not hold: the
// box that carries it, "mdat", is a hole in a sparse file.
void WriteSparseClip(const fs::path& path, std::uint32_t size) {
    const std::string head = IntactClipBytes();
    const std::uint32_t data = size - static_cast<std::uint32_t>(head.size());
    std::string mdat{static_cast<char>(data >> 24), static_cast<char>(data >> 16), static_cast<char>(data >> 8),
                     static_cast<char>(data)};
    WriteFile(path, head + mdat + "mdat");
    fs::resize_file(path, size);
}

// Three clips of 1.5 GiB, 08:59 to 09:01, sized by the real check: as one
// video (4.5 GiB) they are too large for FAT32, cut at the hour
// they fit; on NTFS they fit either way. Nothing is written meanwhile.
TEST_F(RunPipelineTest, AVideoLargerThanTheTargetHoldsIsFoundBeforeAnythingIsWritten) {
    constexpr std::uint32_t kClipSize = 3u << 29; // 1.5 GiB
    for (const char16_t* clip :
         {u"2019Y07M18D08H\\59M00S.mp4", u"2019Y07M18D09H\\00M00S.mp4", u"2019Y07M18D09H\\01M00S.mp4"})
        WriteSparseClip(scratch_.HostPath(u"Porch\\" + std::u16string(clip)), kClipSize);
    const struct {
        const char16_t* fileSystem;
        LongestVideo longest;
        bool refused;
    } cases[] = {
        {u"FAT32", LongestVideo::NoLimit, true},
        {u"FAT32", LongestVideo::Hour, false},
        {u"NTFS", LongestVideo::NoLimit, false},
    };
    RunRequest request = Request();
    std::vector<ClipCheckResult> results;
    std::mutex checking;
    readers_.check = [&](const std::u16string& path) {
        const ClipCheckResult result = CheckClip(path);
        const std::lock_guard lock(checking);
        results.push_back(result);
        return result;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.fileSystem) + " " + std::to_string(static_cast<int>(c.longest)));
        request.longest = c.longest;
        readers_.fileSystemOf = [&c](const std::u16string&) { return std::u16string(c.fileSystem); };
        results.clear();
        RunPreparation prepared = SearchAndPrepare(request);
        ASSERT_EQ(results.size(), 3u);
        for (const ClipCheckResult& result : results) {
            EXPECT_EQ(result.condition, ClipCondition::Intact);
            EXPECT_EQ(result.size, kClipSize);
        }
        const RunRefusal* refusal = std::get_if<RunRefusal>(&prepared);
        const refused::Oversized* oversized = refusal ? std::get_if<refused::Oversized>(refusal) : nullptr;
        if (c.refused) {
            ASSERT_TRUE(oversized);
            EXPECT_EQ(oversized->video.video, request.target_dir + u"\\Porch_2019_07_18_175900.mp4");
            EXPECT_EQ(oversized->video.size, 3 * std::uint64_t{kClipSize});
            EXPECT_EQ(oversized->video.fileSystem, c.fileSystem);
            EXPECT_EQ(oversized->video.largestFile, 4294967295u);
        } else {
            EXPECT_TRUE(RunOf(prepared)) << (oversized ? ToUtf8(oversized->video.video) : "refused");
        }
        EXPECT_TRUE(Entries(scratch_.HostPath(u"Temp")).empty());
    }
}

// A clip dated 30 February refuses the Run while TEMP is as it was: the
// finished folder of an earlier Run is still there, and no new one is made.
TEST_F(RunPipelineTest, AnInvalidClipDateRefusesTheRunBeforeTheDiskIsTouched) {
    AddClip(u"2019Y02M30D08H\\39M00S.mp4");
    const RunRequest request = Request();
    const fs::path finished = scratch_.HostPath(u"Temp\\Orvalen_20190101_000000");
    fs::create_directories(finished);
    WriteFile(finished / "qv_veyo_int.bat", "rem ended\r\n");

    const RunPreparation prepared = SearchAndPrepare(request);
    const RunRefusal* refusal = std::get_if<RunRefusal>(&prepared);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(std::holds_alternative<refused::InvalidDate>(*refusal));
    EXPECT_EQ(Entries(scratch_.HostPath(u"Temp")), std::set<std::string>{"Orvalen_20190101_000000"});
    EXPECT_TRUE(fs::exists(finished / "qv_veyo_int.bat"));
}

// Another Run holds the folder of this second with a list of its own: this
// Run's folder gets "_2", and its lists and script name that folder.
TEST_F(RunPipelineTest, ARunFolderNameTakenMeanwhileIsPlannedAgainForTheNameItGot) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    const RunRequest request = Request();
    RunPreparation prepared = SearchAndPrepare(request);
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    WriteFile(scratch_.HostPath(u"Temp\\Orvalen_20190718_173900\\qv_other.txt"), "file 'x'\r\n");

    std::vector<std::u16string> opened;
    CarryOut(*run, [&](const std::u16string& script) { opened.push_back(script); });

    const std::u16string folder = request.tmp_dir + u"\\Orvalen_20190718_173900_2";
    ASSERT_EQ(opened, std::vector<std::u16string>{folder + u"\\qv_veyo_int.bat"});
    const std::string script = scratch_.ReadBytes(u"Temp\\Orvalen_20190718_173900_2\\qv_veyo_int.bat");
    EXPECT_NE(script.find(ToUtf8(folder + u"\\qv_Porch_2019_07_18_173900.txt")), std::string::npos) << script;
    EXPECT_EQ(script.find("Orvalen_20190718_173900\\"), std::string::npos) << script;
    EXPECT_EQ(Entries(scratch_.HostPath(u"Temp\\Orvalen_20190718_173900")), std::set<std::string>{"qv_other.txt"});
}

// A clip whose index is whole but whose data was cut short (moov first, as
// some cameras write) is merged in its place, and the user is asked.
TEST_F(RunPipelineTest, AClipCutShortIsMergedInItsPlaceAndAsked) {
    const std::string clip = FixtureClip("h264-aac-faststart.mp4");
    AddClip(u"2019Y07M18D08H\\39M00S.mp4", clip);
    AddClip(u"2019Y07M18D08H\\40M00S.mp4", clip.substr(0, clip.size() * 3 / 4));
    AddClip(u"2019Y07M18D08H\\41M00S.mp4", clip);
    RunPreparation prepared = SearchAndPrepare(Request());
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->Decision().leftOut.empty());
    ASSERT_EQ(run->Decision().cutShort.size(), 1u);
    EXPECT_EQ(run->Decision().cutShort[0].path, Clip(u"2019Y07M18D08H\\40M00S.mp4"));
    EXPECT_LT(run->Decision().cutShort[0].length.keptTicks, run->Decision().cutShort[0].length.wholeTicks);
    EXPECT_TRUE(run->Decision().NeedsQuestion());
    ASSERT_EQ(run->Plan().merge.lists.size(), 1u);
    // ffmpeg drops the cut clip's part-frame and goes on with the next clip.
    EXPECT_NE(run->Plan().merge.script.bytes.find("ffmpeg.exe\" -fflags +discardcorrupt -f concat"), std::string::npos)
        << run->Plan().merge.script.bytes;
    EXPECT_EQ(ListBytes(run->Items(), run->Plan().merge.lists[0]),
              "file '" + ToUtf8(Clip(u"2019Y07M18D08H\\39M00S.mp4")) + "'\r\nfile '" +
                  ToUtf8(Clip(u"2019Y07M18D08H\\40M00S.mp4")) + "'\r\nfile '" +
                  ToUtf8(Clip(u"2019Y07M18D08H\\41M00S.mp4")) + "'\r\n");
}

// A clip that a power loss cut before its index is merged in its place as
// a copy rebuilt from the intact clip before it, written into the run
// folder beside the lists, which name it there; the card's clip is left
// as it was. A cut clip whose data holds no frame stays damaged.
TEST_F(RunPipelineTest, AClipCutBeforeItsIndexIsRebuiltIntoTheRunFolderAndMergedInItsPlace) {
    const std::string clip = FfmpegClip(); // mdat at 40, its first frame at 48 (1226 bytes), then one of 40
    std::string cut = clip.substr(0, 1280);
    cut.replace(40, 4, std::string(4, '\0')); // the size a writer fills in at the end
    std::string zeros = cut;
    zeros.replace(48, zeros.size() - 48, zeros.size() - 48, '\0');
    AddClip(u"2019Y07M18D08H\\39M00S.mp4", clip);
    AddClip(u"2019Y07M18D08H\\40M00S.mp4", cut);
    AddClip(u"2019Y07M18D09H\\10M00S.mp4", zeros);
    const RunRequest request = Request();
    RunPreparation prepared = SearchAndPrepare(request);
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);

    ASSERT_EQ(run->Decision().rebuilt.size(), 1u);
    EXPECT_EQ(run->Decision().rebuilt[0].path, Clip(u"2019Y07M18D08H\\40M00S.mp4"));
    EXPECT_EQ(run->Decision().rebuilt[0].length.keptTicks * 10, run->Decision().rebuilt[0].length.timeScale)
        << "one frame of a tenth of a second";
    EXPECT_FALSE(run->Decision().rebuilt[0].soundSilent);
    ASSERT_EQ(run->Decision().leftOut.size(), 1u);
    EXPECT_EQ(run->Decision().leftOut[0].path, Clip(u"2019Y07M18D09H\\10M00S.mp4"));
    EXPECT_EQ(run->Decision().leftOut[0].condition, ClipCondition::Damaged);
    EXPECT_TRUE(run->Decision().NeedsQuestion());
    ASSERT_EQ(run->Plan().merge.lists.size(), 1u);
    EXPECT_EQ(ListBytes(run->Items(), run->Plan().merge.lists[0]),
              "file '" + ToUtf8(Clip(u"2019Y07M18D08H\\39M00S.mp4")) + "'\r\nfile 'rebuilt_0001.mp4'\r\n");

    ASSERT_FALSE(WasStopped(CarryOut(*run, [](const std::u16string&) {})));
    const std::u16string rebuilt = request.tmp_dir + u"\\Orvalen_20190718_173900\\rebuilt_0001.mp4";
    const ClipCheckResult check = CheckClip(rebuilt);
    EXPECT_EQ(check.condition, ClipCondition::Intact);
    EXPECT_EQ(check.format, run->Results()[0].format) << "the rebuilt clip joins its run by stream copy";
    EXPECT_EQ(scratch_.ReadBytes(u"Porch\\2019Y07M18D08H\\40M00S.mp4"), cut) << "the card's clip is only read";
}

// Cancel or a closing window before the carrying out: nothing is made.
TEST_F(RunPipelineTest, AStoppedRunMakesNoFolderAndHandsNothingOver) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4");
    RunPreparation prepared = SearchAndPrepare(Request());
    const PreparedRun* run = RunOf(prepared);
    ASSERT_TRUE(run);
    std::stop_source stop;
    stop.request_stop();
    bool opened = false;
    EXPECT_TRUE(WasStopped(CarryOut(
        *run, [&](const std::u16string&) { opened = true; }, stop.get_token())));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(Entries(scratch_.HostPath(u"Temp")).empty());
}

// The search goes on past a folder it cannot read and hands it on to be
// named; here the camera folder itself has gone.
TEST_F(RunPipelineTest, AFolderTheSearchCannotReadComesBackNamed) {
    OrStopped<FoundClips> search = SearchClips(scratch_.Path() + u"\\Gone", nullptr, {});
    const FoundClips* found = std::get_if<FoundClips>(&search);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->clips.empty());
    ASSERT_EQ(found->unread.size(), 1u);
    EXPECT_EQ(found->unread[0].path, scratch_.Path() + u"\\Gone\\");
    EXPECT_NE(found->unread[0].code, 0u);
}

// Every clip left out: nothing to merge, nothing planned.
TEST_F(RunPipelineTest, NoIntactClipLeavesNothingToMergeAndNoPlan) {
    AddClip(u"2019Y07M18D08H\\39M00S.mp4", "");
    AddClip(u"2019Y07M18D08H\\40M00S.mp4", "not a clip");
    const RunPreparation prepared = SearchAndPrepare(Request());
    const RunRefusal* refusal = std::get_if<RunRefusal>(&prepared);
    ASSERT_TRUE(refusal);
    const auto* nothing = std::get_if<refused::NothingToMerge>(refusal);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->leftOut.size(), 2u);
    EXPECT_TRUE(Entries(scratch_.HostPath(u"Temp")).empty());
}

} // namespace
} // namespace orvalen
