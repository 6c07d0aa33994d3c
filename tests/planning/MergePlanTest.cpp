#include "MergePlan.h"
#include "AppError.h"
#include "ErrorTexts.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvalen {
namespace {

std::u16string Clip(std::u16string_view folder, std::u16string_view hour_folder, std::u16string_view file) {
    return std::u16string(folder) + u"\\" + std::u16string(hour_folder) + u"\\" + std::u16string(file);
}

const std::u16string kTmp = u"C:\\Temp\\Orvalen_20190718_173900";
// The separators of the error texts below.
const DateTimeSeparators kSlashColonDot{u"/", u":", u"."};

class MergePlanTest : public testing::Test {
protected:
    void Run(const std::vector<std::u16string>& items, std::u16string offset = u"+9",
             std::u16string target = u"D:\\Videos", std::u16string cur_dir = u"C:\\Tools\\Merger") {
        paths = items;
        Plan(IntactItems(paths), std::move(offset), std::move(target), std::move(cur_dir));
    }

    // Plans `items`, which the fixture keeps for the lists' bytes.
    void Plan(std::vector<PlanItem> items, std::u16string offset = u"+9", std::u16string target = u"D:\\Videos",
              std::u16string cur_dir = u"C:\\Tools\\Merger") {
        planItems = std::move(items);
        plan = PlanMerge(
            {planItems, std::move(offset), std::move(target), kTmp, std::move(cur_dir), kUtf8CodePage, kSlashColonDot});
    }

    // Plans and expects an AppError; gives its message.
    std::string RunFailing(const std::vector<std::u16string>& items, std::u16string offset = u"+9") {
        try {
            Run(items, std::move(offset));
        } catch (const AppError& error) {
            return ToUtf8(ErrorText(error));
        }
        ADD_FAILURE() << "no error";
        return {};
    }

    // The bytes of the group's list; "(none)" when the plan has no such list.
    std::string List(const std::u16string& group) const {
        const std::u16string path = kTmp + u"\\qv_" + group + u".txt";
        const auto found = std::find_if(plan.lists.begin(), plan.lists.end(),
                                        [&](const PlannedList& list) { return list.path == path; });
        return found == plan.lists.end() ? "(none)" : ListBytes(planItems, *found);
    }
    std::string Script() const { return plan.script.bytes; }
    std::string Tmp() const { return ToUtf8(kTmp); }
    std::size_t FileCount() const { return plan.lists.size() + 1; }

    // The group command with the fixture's folders.
    std::string Command(const std::string& group, const std::string& target = "D:\\Videos",
                        const std::string& cur_dir = "C:\\Tools\\Merger") const {
        return "\"" + cur_dir + "\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Tmp() + "\\qv_" + group +
               ".txt\" -c copy \"" + target + "\\" + group + ".mp4\" || pause\r\n";
    }
    // The same with the sound converted to AAC at that rate.
    std::string ConvertedCommand(const std::string& group, const std::string& kbps) const {
        return "\"C:\\Tools\\Merger\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Tmp() + "\\qv_" + group +
               ".txt\" -c:v copy -c:a aac -aac_coder fast -b:a " + kbps +
               "k -af aresample=async=1:min_hard_comp=0.01 \"D:\\Videos\\" + group + ".mp4\" || pause\r\n";
    }
    std::string Cleanup() const { return "del \"" + Tmp() + "\\qv_*.txt\"\r\n"; }

    std::vector<std::u16string> paths;
    std::vector<PlanItem> planItems;
    MergePlan plan;
};

const std::u16string kPorch = u"D:\\Cams\\Porch";

TEST_F(MergePlanTest, SplitsTheExampleIntoTwoGroupsAndWritesEveryFileWhole) {
    Run({Clip(kPorch, u"2019Y07M18D08H", u"58M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"59M00S.mp4"),
         Clip(kPorch, u"2019Y07M18D09H", u"00M00S.mp4"), Clip(kPorch, u"2019Y07M18D09H", u"01M00S.mp4"),
         Clip(kPorch, u"2019Y07M18D09H", u"05M00S.mp4"), Clip(kPorch, u"2019Y07M18D09H", u"06M00S.mp4")});

    EXPECT_EQ(List(u"Porch_2019_07_18_175800"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\58M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\59M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\00M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\01M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_180500"), "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\05M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\06M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_175800") + Command("Porch_2019_07_18_180500") + Cleanup());
    EXPECT_EQ(FileCount(), 3u);
    EXPECT_EQ(plan.script.path, kTmp + u"\\qv_veyo_int.bat");
}

TEST_F(MergePlanTest, ContinuityFollowsTheClockNumbersOnly) {
    struct Case {
        const char16_t* previous; // hour folder, clip file
        const char16_t* previous_file;
        const char16_t* current;
        const char16_t* current_file;
        bool continues;
    };
    const Case cases[] = {
        {u"2019Y07M18D08H", u"39M00S.mp4", u"2019Y07M18D08H", u"40M00S.mp4", true},
        {u"2019Y07M18D08H", u"39M17S.mp4", u"2019Y07M18D08H", u"40M42S.mp4", true},
        {u"2019Y07M18D08H", u"39M00S.mp4", u"2019Y07M18D08H", u"41M00S.mp4", false},
        {u"2019Y07M18D08H", u"40M00S.mp4", u"2019Y07M18D08H", u"40M30S.mp4", false},
        {u"2019Y07M18D08H", u"40M00S.mp4", u"2019Y07M18D08H", u"39M00S.mp4", false},
        {u"2019Y07M18D08H", u"59M00S.mp4", u"2019Y07M18D09H", u"00M00S.mp4", true},
        {u"2019Y07M18D08H", u"59M30S.mp4", u"2019Y07M18D09H", u"00M00S.mp4", true},
        {u"2019Y07M18D08H", u"59M30S.mp4", u"2019Y07M18D09H", u"00M30S.mp4", false},
        {u"2019Y07M18D23H", u"59M00S.mp4", u"2019Y07M19D00H", u"00M00S.mp4", true},
        {u"2019Y07M18D23H", u"10M00S.mp4", u"2019Y07M19D00H", u"11M00S.mp4", true},
        {u"2019Y07M18D08H", u"30M00S.mp4", u"2019Y07M18D09H", u"31M00S.mp4", true},
        {u"2019Y07M18D08H", u"59M00S.mp4", u"2019Y07M18D08H", u"00M00S.mp4", true},
        {u"2019Y07M18D08H", u"10M00S.mp4", u"2019Y07M18D10H", u"11M00S.mp4", false},
        {u"2019Y07M18D00H", u"10M00S.mp4", u"2019Y07M18D23H", u"11M00S.mp4", false},
        // The dates play no part: the next day, or the same time on another day.
        {u"2019Y07M18D08H", u"39M00S.mp4", u"2019Y07M19D08H", u"40M00S.mp4", true},
        {u"2019Y07M18D08H", u"40M00S.mp4", u"2019Y07M19D08H", u"40M00S.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.previous) + "\\" + ToUtf8(c.previous_file) + " -> " + ToUtf8(c.current) + "\\" +
                     ToUtf8(c.current_file));
        Run({Clip(kPorch, c.previous, c.previous_file), Clip(kPorch, c.current, c.current_file)}, u"+0");
        std::string script = Script();
        std::size_t commands = 0;
        for (std::size_t at = script.find("ffmpeg.exe"); at != std::string::npos;
             at = script.find("ffmpeg.exe", at + 1))
            ++commands;
        EXPECT_EQ(commands, c.continues ? 1u : 2u);
    }
}

TEST_F(MergePlanTest, NamesGroupsAfterTheCameraOfTheFirstItemAndTheShiftedStart) {
    // The grouping reads the unshifted clock, the name the shifted one, with
    // the first clip's seconds; every group takes the first item's camera.
    Run({Clip(kPorch, u"2019Y01M01D02H", u"00M17S.mp4"), Clip(u"D:\\Cams\\Yard", u"2019Y01M01D02H", u"01M00S.mp4"),
         Clip(u"D:\\Cams\\Yard", u"2019Y01M01D05H", u"00M00S.mp4")},
        u"-5");
    EXPECT_EQ(List(u"Porch_2018_12_31_210017"), "file 'D:\\Cams\\Porch\\2019Y01M01D02H\\00M17S.mp4'\r\n"
                                                "file 'D:\\Cams\\Yard\\2019Y01M01D02H\\01M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_01_01_000000"), "file 'D:\\Cams\\Yard\\2019Y01M01D05H\\00M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2018_12_31_210017") + Command("Porch_2019_01_01_000000") + Cleanup());
}

TEST_F(MergePlanTest, AnEmptyCameraNameLeavesTheTimeAlone) {
    Run({u"D:\\Cams\\\\2019Y07M18D08H\\39M00S.mp4"});
    EXPECT_EQ(List(u"2019_07_18_173900"), "file 'D:\\Cams\\\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("2019_07_18_173900") + Cleanup());
}

TEST_F(MergePlanTest, NoItemsPlanOnlyTheCleanupScript) {
    Run({}, u"not a number");
    EXPECT_EQ(Script(), Cleanup());
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(MergePlanTest, QuotesApostrophesForFfmpegAndDoublesPercentSignsForCmd) {
    const std::u16string camera = u"D:\\Cams\\Kid's room 100%";
    Run({Clip(camera, u"2019Y07M18D08H", u"39M00S.mp4")}, u"+9", u"D:\\Videos 100%", u"C:\\");
    // The file on disk keeps the single signs; the script doubles them.
    EXPECT_EQ(List(u"Kid's room 100%_2019_07_18_173900"),
              "file 'D:\\Cams\\Kid'\\''s room 100%\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), "\"C:\\\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Tmp() +
                            "\\qv_Kid's room 100%%_2019_07_18_173900.txt\" -c copy \"D:\\Videos "
                            "100%%\\Kid's room 100%%_2019_07_18_173900.mp4\" || pause\r\n" +
                            Cleanup());
}

TEST_F(MergePlanTest, AnEmptyTargetGivesOutputsAtTheDriveRoot) {
    Run({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")}, u"+9", u"");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900", "") + Cleanup());
}

TEST_F(MergePlanTest, GroupsWithTheSameNameGetNumberedSuffixes) {
    // Two camera folders recorded at the same minutes: without suffixes the
    // later list would replace the earlier one and lose its clips.
    Run({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
         Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"39M00S.mp4"),
         Clip(u"D:\\Cams\\Back", u"2019Y07M18D08H", u"39M00S.mp4"),
         Clip(u"D:\\Cams\\Side", u"2019Y07M18D08H", u"39M00S.mp4")});
    EXPECT_EQ(List(u"Porch_2019_07_18_173900"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\40M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_2"), "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_3"), "file 'D:\\Cams\\Back\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_4"), "file 'D:\\Cams\\Side\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900") + Command("Porch_2019_07_18_173900_2") +
                            Command("Porch_2019_07_18_173900_3") + Command("Porch_2019_07_18_173900_4") + Cleanup());
}

TEST_F(MergePlanTest, LeftOutClipsKeepTheGroupsAndNamesOfTheWholeList) {
    // Three groups at 17:39 (the second one "_2"), 17:45 and 17:39 again.
    // Left out: the clip that opens the first group, the only clip of the
    // 17:45 group, and the middle clip of the last group.
    const std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"41M00S.mp4")};
    std::vector<PlanItem> marked = IntactItems(items);
    for (std::size_t i : {0, 2, 4})
        marked[i].leftOut = true;
    Plan(std::move(marked));

    EXPECT_EQ(List(u"Porch_2019_07_18_173900"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\40M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_2"), "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\39M00S.mp4'\r\n"
                                                  "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\41M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_174500"), "(none)");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900") + Command("Porch_2019_07_18_173900_2") + Cleanup());
    EXPECT_EQ(FileCount(), 3u);
}

// Stream formats as a camera's settings give them: the picture size, and
// sound once its microphone is on.
StreamFormat Picture(std::uint16_t width, std::uint16_t height) {
    return {{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, width, height, 0, 0}}};
}
StreamFormat WithSound(StreamFormat format) {
    format.tracks.push_back({{'s', 'o', 'u', 'n'}, {'m', 'p', '4', 'a'}, 0, 0, 1, 44100});
    return format;
}
// H.265 pictures of one size, whose encoder settings give the parameter
// sets that the hash stands for.
StreamFormat H265Picture(std::uint64_t parameterSets) {
    return {{{{'v', 'i', 'd', 'e'}, {'h', 'v', 'c', '1'}, 640, 360, 0, 0, parameterSets}}};
}

TEST_F(MergePlanTest, AChangeOfFormatInsideARunStartsAGroupNamedAfterItsOwnStart) {
    // Six clips that follow one another from 08:39.
    const std::vector<std::u16string> items{
        Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
        Clip(kPorch, u"2019Y07M18D08H", u"41M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"42M00S.mp4"),
        Clip(kPorch, u"2019Y07M18D08H", u"43M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"44M00S.mp4")};
    const StreamFormat small = Picture(640, 360);
    const StreamFormat large = Picture(1280, 720);
    const StreamFormat largeSound = WithSound(large);
    const StreamFormat smallSound = WithSound(small);
    const StreamFormat h265 = H265Picture(0x5EED0001);
    const StreamFormat h265Other = H265Picture(0x5EED0002);
    const std::string names[] = {"Porch_2019_07_18_173900", "Porch_2019_07_18_174000", "Porch_2019_07_18_174100",
                                 "Porch_2019_07_18_174200", "Porch_2019_07_18_174300", "Porch_2019_07_18_174400"};
    const StreamFormat* const leftOut = nullptr;
    const struct {
        const char* what;
        std::vector<const StreamFormat*> formats; // one per clip; leftOut for a clip that is left out
        // The clips of each group, by index, in script order: the group is
        // named after its first clip, and its list holds those not left out.
        std::vector<std::vector<std::size_t>> groups;
    } cases[] = {
        {"one format: one group, as without formats",
         {&small, &small, &small, &small, &small, &small},
         {{0, 1, 2, 3, 4, 5}}},
        {"the picture size changes at the 3rd clip",
         {&small, &small, &large, &large, &large, &large},
         {{0, 1}, {2, 3, 4, 5}}},
        {"the size changes at the 3rd clip, sound comes at the 5th",
         {&small, &small, &large, &large, &largeSound, &largeSound},
         {{0, 1}, {2, 3}, {4, 5}}},
        {"the size changes and changes back",
         {&small, &small, &large, &small, &small, &small},
         {{0, 1}, {2}, {3, 4, 5}}},
        {"sound alone comes and goes",
         {&small, &smallSound, &smallSound, &small, &small, &small},
         {{0}, {1, 2}, {3, 4, 5}}},
        {"the H.265 parameter sets change at the 4th clip",
         {&h265, &h265, &h265, &h265Other, &h265Other, &h265Other},
         {{0, 1, 2}, {3, 4, 5}}},
        {"the H.265 parameter sets change and change back",
         {&h265, &h265, &h265Other, &h265, &h265, &h265},
         {{0, 1}, {2}, {3, 4, 5}}},
        {"other parameter sets after a left-out clip",
         {&h265, leftOut, &h265Other, &h265Other, &h265Other, &h265Other},
         {{0, 1}, {2, 3, 4, 5}}},
        // A left-out clip is compared with nothing: it stays in the group
        // that it continues, and the intact clip after it is compared with
        // the first intact clip of that group.
        {"a left-out clip at the boundary", {&small, &small, leftOut, &large, &large, &large}, {{0, 1, 2}, {3, 4, 5}}},
        {"a left-out clip between clips of one format",
         {&small, &small, leftOut, &small, &small, &small},
         {{0, 1, 2, 3, 4, 5}}},
        // The group opened by a left-out clip takes its format from its
        // first intact clip, which is the 2nd here, not from the 3rd.
        {"left out first: the first intact clip is the reference",
         {leftOut, &small, &large, &large, &small, &small},
         {{0, 1}, {2, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlanItem> withFormats = IntactItems(items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            withFormats[i].format = c.formats[i];
            withFormats[i].leftOut = c.formats[i] == leftOut;
        }
        Plan(std::move(withFormats));

        std::string script;
        for (const std::vector<std::size_t>& group : c.groups) {
            const std::size_t first = group.front();
            std::string list;
            for (std::size_t i : group)
                if (c.formats[i] != leftOut) list += "file '" + ToUtf8(items[i]) + "'\r\n";
            EXPECT_EQ(List(Ascii(names[first])), list) << names[first];
            script += Command(names[first]);
        }
        EXPECT_EQ(Script(), script + Cleanup());
    }
}

// A group that joins a clip cut short lets ffmpeg drop the part-frame at
// its end, which would otherwise end the whole list there; a group of whole
// clips, and one whose cut clip is left out anyway, keeps its command.
TEST_F(MergePlanTest, AGroupThatJoinsAClipCutShortDropsItsPartFrameAndNoOtherGroup) {
    const std::vector<std::u16string> items{
        Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
        Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"46M00S.mp4")};
    const std::string first = "Porch_2019_07_18_173900";
    const std::string second = "Porch_2019_07_18_174500";
    const std::string tolerant = "\"C:\\Tools\\Merger\\ffmpeg.exe\" -fflags +discardcorrupt -f concat -safe 0 -i \"" +
                                 Tmp() + "\\qv_" + first + ".txt\" -c copy \"D:\\Videos\\" + first +
                                 ".mp4\" || pause\r\n";
    const struct {
        const char* what;
        std::vector<bool> cutShort, leftOut; // per clip: 39, 40, then 45, 46
        bool firstTolerant;
    } cases[] = {
        {"whole clips", {false, false, false, false}, {false, false, false, false}, false},
        {"the last clip of the first run cut short", {false, true, false, false}, {false, false, false, false}, true},
        {"a cut clip that is left out", {false, false, true, false}, {false, false, true, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlanItem> planItems = IntactItems(items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            planItems[i].cutShort = c.cutShort[i];
            planItems[i].leftOut = c.leftOut[i];
        }
        plan = PlanMerge({planItems, u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, kSlashColonDot});
        EXPECT_EQ(Script(), (c.firstTolerant ? tolerant : Command(first)) + Command(second) + Cleanup());
    }
}

// Each list carries the video it becomes and ffmpeg's arguments up to it,
// as a front end that starts ffmpeg itself passes them: the paths as they
// are on disk (one percent sign, no quotes), where the script doubles the
// percent signs and quotes the paths.
TEST_F(MergePlanTest, EachListCarriesItsVideoAndFfmpegsArgumentsAsTheProgramGetsThem) {
    const std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4")};
    std::vector<PlanItem> planItems = IntactItems(items);
    planItems[1].cutShort = true;
    plan = PlanMerge({planItems, u"+9", u"D:\\Videos 100%", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, kSlashColonDot});
    ASSERT_EQ(plan.lists.size(), 2u);
    const std::u16string firstList = kTmp + u"\\qv_Porch_2019_07_18_173900.txt";
    const std::u16string secondList = kTmp + u"\\qv_Porch_2019_07_18_174500.txt";
    EXPECT_EQ(plan.lists[0].video, u"D:\\Videos 100%\\Porch_2019_07_18_173900.mp4");
    EXPECT_EQ(plan.lists[0].arguments, (std::vector<std::u16string>{u"-fflags", u"+discardcorrupt", u"-f", u"concat",
                                                                    u"-safe", u"0", u"-i", firstList, u"-c", u"copy"}));
    EXPECT_EQ(plan.lists[1].video, u"D:\\Videos 100%\\Porch_2019_07_18_174500.mp4");
    EXPECT_EQ(plan.lists[1].arguments,
              (std::vector<std::u16string>{u"-f", u"concat", u"-safe", u"0", u"-i", secondList, u"-c", u"copy"}));
    EXPECT_NE(Script().find("-i \"" + Tmp() +
                            "\\qv_Porch_2019_07_18_174500.txt\" -c copy \"D:\\Videos 100%%\\"
                            "Porch_2019_07_18_174500.mp4\" || pause\r\n"),
              std::string::npos)
        << Script();
}

StreamFormat WithSoundOf(StreamFormat format, FourCC codec, std::uint32_t sampleRate) {
    format.tracks.push_back({{'s', 'o', 'u', 'n'}, codec, 0, 0, 1, sampleRate});
    return format;
}

// A group whose first intact clip has sound that the MP4 writer refuses to
// copy gets the command that converts it, at the bit rate of that clip's
// sound; every other group keeps the command it always had, byte for byte.
TEST_F(MergePlanTest, AGroupWhoseSoundCannotBeCopiedIsConvertedAndNoOtherGroup) {
    const std::vector<std::u16string> items{
        Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
        Clip(kPorch, u"2019Y07M18D08H", u"41M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"),
        Clip(kPorch, u"2019Y07M18D08H", u"46M00S.mp4")};
    const StreamFormat pictures = Picture(1280, 720);
    const StreamFormat aac = WithSound(pictures);
    const StreamFormat alaw = WithSoundOf(pictures, {'a', 'l', 'a', 'w'}, 8000);
    const StreamFormat ulaw = WithSoundOf(pictures, {'u', 'l', 'a', 'w'}, 8000);
    const StreamFormat sowt = WithSoundOf(pictures, {'s', 'o', 'w', 't'}, 16000);
    const StreamFormat* const leftOut = nullptr;
    const char* const copied = nullptr;
    const std::string first = "Porch_2019_07_18_173900";
    const std::string second = "Porch_2019_07_18_174500";
    const struct {
        const char* what;
        std::vector<const StreamFormat*> formats; // one per clip: 39, 40, 41, then 45, 46
        const char* firstKbps;                    // of the converted sound, or copied
        const char* secondKbps;
    } cases[] = {
        {"AAC sound", {&aac, &aac, &aac, &aac, &aac}, copied, copied},
        {"no sound", {&pictures, &pictures, &pictures, &pictures, &pictures}, copied, copied},
        {"A-law sound", {&alaw, &alaw, &alaw, &alaw, &alaw}, "32", "32"},
        {"mu-law sound in the second run", {&aac, &aac, &aac, &ulaw, &ulaw}, copied, "32"},
        {"PCM sound at 16 kHz in the first run", {&sowt, &sowt, &sowt, &aac, &aac}, "48", copied},
        {"left out first: the first intact clip decides", {leftOut, &alaw, &alaw, leftOut, &aac}, "32", copied},
        {"clips left out in a converted group", {&ulaw, leftOut, &ulaw, &ulaw, leftOut}, "32", "32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlanItem> planItems = IntactItems(items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            planItems[i].format = c.formats[i];
            planItems[i].leftOut = c.formats[i] == leftOut;
        }
        plan = PlanMerge({planItems, u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, kSlashColonDot});
        EXPECT_EQ(Script(), (c.firstKbps ? ConvertedCommand(first, c.firstKbps) : Command(first)) +
                                (c.secondKbps ? ConvertedCommand(second, c.secondKbps) : Command(second)) + Cleanup());
        EXPECT_EQ(plan.lists.size(), 2u);
    }
}

TEST_F(MergePlanTest, ClipsOfOneFormatArePlannedByteForByteAsWithoutFormats) {
    // The example of two groups, and two camera folders at the same minutes,
    // where every clip has the same format: the same files as without one.
    const std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"58M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"59M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D09H", u"00M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D09H", u"05M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"58M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"59M00S.mp4")};
    Run(items);
    const MergePlan withoutFormats = plan;
    // H.264 with sound, and H.265 whose clips have equal parameter sets.
    for (const StreamFormat& format : {WithSound(Picture(1920, 1080)), H265Picture(0x5EED0001)}) {
        std::vector<StreamFormat> formats(items.size(), format);
        std::vector<PlanItem> withFormats = IntactItems(items);
        for (std::size_t i = 0; i < items.size(); ++i)
            withFormats[i].format = &formats[i];
        Plan(std::move(withFormats));
        EXPECT_EQ(plan.lists, withoutFormats.lists);
        EXPECT_EQ(plan.script, withoutFormats.script);
        EXPECT_EQ(FileCount(), 4u);
    }
}

TEST_F(MergePlanTest, ADriveRootCameraLeavesTheColonOutOfFileNames) {
    Run({u"D:\\2019Y07M18D08H\\39M00S.mp4"});
    EXPECT_EQ(List(u"D_2019_07_18_173900"), "file 'D:\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("D_2019_07_18_173900") + Cleanup());
}

TEST_F(MergePlanTest, TheFirstItemWithAnErrorStopsThePlan) {
    const struct {
        const char* what;
        std::vector<std::u16string> items;
        std::u16string offset;
        std::string message;
    } cases[] = {
        {"an invalid date after an ended group",
         {Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"),
          Clip(kPorch, u"2019Y02M30D08H", u"46M00S.mp4")},
         u"+9",
         "'2019/2/30 8:46:0.0' is not a valid date and time"},
        {"a shift past the calendar",
         {Clip(kPorch, u"9999Y12M31D08H", u"39M00S.mp4"), Clip(kPorch, u"9999Y12M31D20H", u"00M00S.mp4")},
         u"+9",
         "'10000/1/1 5:0:0.0' is not a valid date and time"},
        {"an offset that is no integer",
         {Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")},
         u"+9h",
         "'+9h' is not a valid integer value"},
        {"an invalid date before the offset is read",
         {Clip(kPorch, u"2019Y13M18D08H", u"39M00S.mp4")},
         u"+9h",
         "'2019/13/18 8:39:0.0' is not a valid date and time"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunFailing(c.items, c.offset), c.message) << c.what;
    }
}

// The plan is a function of its inputs: what it needs from the machine is
// passed in, so one list of clips planned under two settings gives each
// setting's bytes, whatever the machine running the test is set to.
TEST_F(MergePlanTest, TheConsoleCodePageGivenDecidesTheScriptsBytesAndNothingElse) {
    const std::u16string cyrillic = u"D:\\Cams\\\u041A\u0430\u043C";
    const std::u16string cafe = u"D:\\Cams\\Caf\u00E9";
    const std::string chcp = "@chcp 65001 >nul\r\n";
    const struct {
        std::u16string camera;
        unsigned codePage;
        std::string group; // the group's name as the script spells it
        std::string switchLine;
    } cases[] = {
        {cyrillic, 866, "\x8A\xA0\xAC", ""},
        {cyrillic, 437, "\xD0\x9A\xD0\xB0\xD0\xBC", chcp},
        {cyrillic, 65001, "\xD0\x9A\xD0\xB0\xD0\xBC", ""},
        {cafe, 437, "Caf\x82", ""},
        {cafe, 866, "Caf\xC3\xA9", chcp},
        {cafe, 65001, "Caf\xC3\xA9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.camera) + " in code page " + std::to_string(c.codePage));
        const std::vector<std::u16string> clips{Clip(c.camera, u"2019Y07M18D08H", u"39M00S.mp4")};
        const std::vector<PlanItem> items = IntactItems(clips);
        const MergePlan coded =
            PlanMerge({items, u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", CodePage(c.codePage), kSlashColonDot});
        EXPECT_EQ(coded.script.bytes, c.switchLine + Command(c.group + "_2019_07_18_173900") + Cleanup());
        // The lists are UTF-8 for ffmpeg, under any code page.
        ASSERT_EQ(coded.lists.size(), 1u);
        EXPECT_EQ(ListBytes(items, coded.lists[0]), "file '" + ToUtf8(clips[0]) + "'\r\n");
    }
}

TEST_F(MergePlanTest, TheSeparatorsGivenSpellAnInvalidDateAndLeaveTheNamesAlone) {
    const std::vector<std::u16string> invalid{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"),
                                              Clip(kPorch, u"2019Y02M30D08H", u"46M00S.mp4")};
    const std::vector<std::u16string> valid{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4")};
    const struct {
        DateTimeSeparators separators;
        std::string message;
    } cases[] = {
        {kSlashColonDot, "'2019/2/30 8:46:0.0' is not a valid date and time"},
        {{u".", u":", u","}, "'2019.2.30 8:46:0,0' is not a valid date and time"},
        {{u"-", u"\u0589", u"\u066B"},
         "'2019-2-30 8\xD6\x89"
         "46\xD6\x89"
         "0\xD9\xAB"
         "0' is not a valid date and time"},
    };
    const std::vector<PlanItem> validItems = IntactItems(valid);
    const MergePlan reference =
        PlanMerge({validItems, u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, kSlashColonDot});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string message = "no error";
        try {
            PlanMerge(
                {IntactItems(invalid), u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, c.separators});
        } catch (const AppError& error) {
            message = ToUtf8(ErrorText(error));
        }
        EXPECT_EQ(message, c.message);
        // Group names are spelt "yyyy_mm_dd_hhnnss" under any settings.
        const MergePlan plan =
            PlanMerge({validItems, u"+9", u"D:\\Videos", kTmp, u"C:\\Tools\\Merger", kUtf8CodePage, c.separators});
        EXPECT_EQ(plan.lists, reference.lists);
        EXPECT_EQ(plan.script, reference.script);
    }
}

} // namespace
} // namespace orvalen
