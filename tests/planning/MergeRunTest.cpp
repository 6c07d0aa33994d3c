/*
 * Checks RunMerge from the outside: it takes clip paths, splits them into runs of consecutive
 * minutes, writes one ffmpeg concat list per run plus a batch script, and hands the script's path
 * to a callback. The fixture points every run at a scratch folder, records the callback's argument
 * and reads the files back byte for byte, so quoting, line ends and order all count. Later tests
 * leave the fixture and call RunMerge directly, making a file impossible to create or to fill.
 * Failure cases also check what had already been written, which pins the order: lists of ended
 * groups, then the script, then the launch.
 */
#include "MergeRun.h"
#include "AppError.h"
#include "Environment.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

// The clock is spread over two path parts: hour folder 2019Y07M18D08H with file 58M00S.mp4 means
// 08:58:00 on 18 July 2019. The views are turned into strings first because operator+ does not
// join a string with a view.
std::u16string Clip(std::u16string_view folder, std::u16string_view hour_folder, std::u16string_view file) {
    return std::u16string(folder) + u"\\" + std::u16string(hour_folder) + u"\\" + std::u16string(file);
}

// GoogleTest builds a new fixture object for each test, so the folder and the launch record start
// fresh. Within one test, repeated runs share both.
class MergeRunTest : public testing::Test {
protected:
    // The default offset of +9 explains the expected names: a clip from 08:39 lands in a group
    // named 17:39.
    void Run(const std::vector<std::u16string>& items, std::u16string offset = u"+9",
             std::u16string target = u"D:\\Videos", std::u16string cur_dir = u"C:\\Tools\\Merger") {
        // The left-out flags are not passed here, so every item is kept. The callback only records
        // the path; no script is started.
        RunMerge({items, std::move(offset), std::move(target), temp.Path(), std::move(cur_dir)},
                 [this](const std::u16string& script) { launched.push_back(script); });
    }

    // Runs and expects an AppError; gives its message.
    std::string RunFailing(const std::vector<std::u16string>& items, std::u16string offset = u"+9") {
        // Only AppError is caught, so an exception of another type still fails the test.
        try {
            Run(items, std::move(offset));
        } catch (const AppError& error) {
            return ToUtf8(error.Message());
        }
        // FAIL() returns without a value and so cannot be used in a function that returns a
        // string; ADD_FAILURE records the failure and lets the function go on.
        ADD_FAILURE() << "no error";
        return {};
    }

    std::string List(const std::u16string& group) const { return temp.ReadBytes(u"qv_" + group + u".txt"); }
    std::string Script() const { return temp.ReadBytes(u"qv_veyo_int.bat"); }
    std::string Tmp() const { return ToUtf8(temp.Path()); }

    // The group command with the fixture's folders.
    std::string Command(const std::string& group, const std::string& target = "D:\\Videos",
                        const std::string& cur_dir = "C:\\Tools\\Merger") const {
        // The concat demuxer refuses absolute paths unless given -safe 0, and the lists hold full
        // paths. The "|| pause" keeps the console open only when ffmpeg fails. Group and folders
        // are inserted as given, so a caller must pass percent signs already doubled.
        return "\"" + cur_dir + "\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Tmp() + "\\qv_" + group +
               ".txt\" -c copy \"" + target + "\\" + group + ".mp4\" || pause\r\n";
    }
    // The wildcard matches the .txt lists only, so the script does not delete itself.
    std::string Cleanup() const { return "del \"" + Tmp() + "\\qv_*.txt\"\r\n"; }

    ScratchFolder temp;
    std::vector<std::u16string> launched;
};

const std::u16string kPorch = u"D:\\Cams\\Porch";

// The minutes run 58, 59, 00, 01 across the change of hour and stay together; the jump from 01 to
// 05 starts the second group.
TEST_F(MergeRunTest, SplitsTheExampleIntoTwoGroupsAndWritesEveryFileWhole) {
    Run({Clip(kPorch, u"2019Y07M18D08H", u"58M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"59M00S.mp4"),
         Clip(kPorch, u"2019Y07M18D09H", u"00M00S.mp4"), Clip(kPorch, u"2019Y07M18D09H", u"01M00S.mp4"),
         Clip(kPorch, u"2019Y07M18D09H", u"05M00S.mp4"), Clip(kPorch, u"2019Y07M18D09H", u"06M00S.mp4")});

    // Only the group name carries the shifted time, 08:58 plus nine hours; the paths inside the
    // list must stay as they are on disk.
    EXPECT_EQ(List(u"Porch_2019_07_18_175800"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\58M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\59M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\00M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\01M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_180500"), "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\05M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D09H\\06M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_175800") + Command("Porch_2019_07_18_180500") + Cleanup());
    // Two lists and one script; any stray file would raise the count.
    EXPECT_EQ(temp.FileCount(), 3u);
    EXPECT_EQ(launched, std::vector<std::u16string>{temp.Path() + u"\\qv_veyo_int.bat"});
}

TEST_F(MergeRunTest, ContinuityFollowsTheClockNumbersOnly) {
    struct Case {
        const char16_t* previous; // hour folder, clip file
        const char16_t* previous_file;
        const char16_t* current;
        const char16_t* current_file;
        bool continues;
    };
    // A clip continues the group when its hour is the same or the next one, 23 being followed by
    // 0, and its minute is one higher. Seconds do not matter there: 39M17S to 40M42S joins. From
    // minute 59 to 00 the new clip must start at second 00, so 59M30S joins 00M00S but not 00M30S.
    // Real elapsed time is not measured: 08:30 to 09:31 joins although 61 minutes lie between.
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
        // Names the table row in a failure message, since all rows share the same assertion.
        SCOPED_TRACE(ToUtf8(c.previous) + "\\" + ToUtf8(c.previous_file) + " -> " + ToUtf8(c.current) + "\\" +
                     ToUtf8(c.current_file));
        // The scratch folder is shared by all rows, so the count below relies on each run
        // replacing the script rather than adding to it.
        Run({Clip(kPorch, c.previous, c.previous_file), Clip(kPorch, c.current, c.current_file)}, u"+0");
        std::string script = Script();
        // Each group gives one line naming ffmpeg.exe and the cleanup line has none, so one hit
        // means the two clips were joined and two mean they were split.
        std::size_t commands = 0;
        for (std::size_t at = script.find("ffmpeg.exe"); at != std::string::npos;
             at = script.find("ffmpeg.exe", at + 1))
            ++commands;
        EXPECT_EQ(commands, c.continues ? 1u : 2u);
    }
}

TEST_F(MergeRunTest, NamesGroupsAfterTheCameraOfTheFirstItemAndTheShiftedStart) {
    // The grouping reads the unshifted clock, the name the shifted one, with
    // the first clip's seconds; every group takes the first item's camera.
    Run({Clip(kPorch, u"2019Y01M01D02H", u"00M17S.mp4"), Clip(u"D:\\Cams\\Yard", u"2019Y01M01D02H", u"01M00S.mp4"),
         Clip(u"D:\\Cams\\Yard", u"2019Y01M01D05H", u"00M00S.mp4")},
        u"-5");
    // 02:00:17 less five hours falls on the previous day and year, 31 December 2018 at 21:00:17.
    // The change of folder from Porch to Yard does not end the group.
    EXPECT_EQ(List(u"Porch_2018_12_31_210017"), "file 'D:\\Cams\\Porch\\2019Y01M01D02H\\00M17S.mp4'\r\n"
                                                "file 'D:\\Cams\\Yard\\2019Y01M01D02H\\01M00S.mp4'\r\n");
    // Hour 2 to hour 5 ends the group, and 05:00 less five hours gives midnight of the same day.
    EXPECT_EQ(List(u"Porch_2019_01_01_000000"), "file 'D:\\Cams\\Yard\\2019Y01M01D05H\\00M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2018_12_31_210017") + Command("Porch_2019_01_01_000000") + Cleanup());
}

TEST_F(MergeRunTest, AnEmptyCameraNameLeavesTheTimeAlone) {
    // The doubled backslash makes the camera folder's name empty. The group name then drops the
    // joining underscore as well, while the list keeps the path with both backslashes.
    Run({u"D:\\Cams\\\\2019Y07M18D08H\\39M00S.mp4"});
    EXPECT_EQ(List(u"2019_07_18_173900"), "file 'D:\\Cams\\\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("2019_07_18_173900") + Cleanup());
}

TEST_F(MergeRunTest, NoItemsStillWritesAndOpensTheCleanupScript) {
    // The offset is read only when there is an item to shift, so this text raises no error here,
    // unlike "+9h" with one clip further down.
    Run({}, u"not a number");
    EXPECT_EQ(Script(), Cleanup());
    EXPECT_EQ(temp.FileCount(), 1u);
    EXPECT_EQ(launched.size(), 1u);
}

// Inside single quotes the concat list format has no escape, so an apostrophe closes the quote,
// follows as \' and opens it again. In a batch file a lone percent sign would start a variable, so
// it is written twice.
TEST_F(MergeRunTest, QuotesApostrophesForFfmpegAndDoublesPercentSignsForCmd) {
    const std::u16string camera = u"D:\\Cams\\Kid's room 100%";
    Run({Clip(camera, u"2019Y07M18D08H", u"39M00S.mp4")}, u"+9", u"D:\\Videos 100%", u"C:\\");
    // The file on disk keeps the single signs; the script doubles them.
    EXPECT_EQ(List(u"Kid's room 100%_2019_07_18_173900"),
              "file 'D:\\Cams\\Kid'\\''s room 100%\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    // The script quotes with double quotes, so the apostrophe stays plain there. A separator is
    // added even after "C:\", which gives two backslashes before ffmpeg.exe.
    EXPECT_EQ(Script(), "\"C:\\\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Tmp() +
                            "\\qv_Kid's room 100%%_2019_07_18_173900.txt\" -c copy \"D:\\Videos "
                            "100%%\\Kid's room 100%%_2019_07_18_173900.mp4\" || pause\r\n" +
                            Cleanup());
}

TEST_F(MergeRunTest, AnEmptyTargetGivesOutputsAtTheDriveRoot) {
    // The separator is still written after the empty target, so the output becomes
    // "\Porch_2019_07_18_173900.mp4", a path from the root of the current drive.
    Run({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")}, u"+9", u"");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900", "") + Cleanup());
}

TEST_F(MergeRunTest, GroupsWithTheSameNameGetNumberedSuffixes) {
    // Two camera folders recorded at the same minutes: without suffixes the
    // later list would replace the earlier one and lose its clips.
    Run({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
         Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"39M00S.mp4"),
         Clip(u"D:\\Cams\\Back", u"2019Y07M18D08H", u"39M00S.mp4"),
         Clip(u"D:\\Cams\\Side", u"2019Y07M18D08H", u"39M00S.mp4")});
    EXPECT_EQ(List(u"Porch_2019_07_18_173900"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4'\r\n"
                                                "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\40M00S.mp4'\r\n");
    // Going from 40 back to 39, and then from 39 to 39, ends a group each time. All four groups
    // share the first item's camera and the time 17:39:00, so the first keeps the bare name and
    // numbering starts at _2.
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_2"), "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_3"), "file 'D:\\Cams\\Back\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_4"), "file 'D:\\Cams\\Side\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900") + Command("Porch_2019_07_18_173900_2") +
                            Command("Porch_2019_07_18_173900_3") + Command("Porch_2019_07_18_173900_4") + Cleanup());
}

TEST_F(MergeRunTest, LeftOutClipsKeepTheGroupsAndNamesOfTheWholeList) {
    // Three groups at 17:39 (the second one "_2"), 17:45 and 17:39 again.
    // Left out: the clip that opens the first group, the only clip of the
    // 17:45 group, and the middle clip of the last group.
    const std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"39M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"40M00S.mp4"),
                                            Clip(u"D:\\Cams\\Yard", u"2019Y07M18D08H", u"41M00S.mp4")};
    // The flags run parallel to the items, and true leaves the clip out.
    RunMerge({items, u"+9", u"D:\\Videos", temp.Path(), u"C:\\Tools\\Merger", {true, false, true, false, true, false}},
             [this](const std::u16string& script) { launched.push_back(script); });

    // The name still says 17:39 although the first clip left in the list is from 08:40.
    EXPECT_EQ(List(u"Porch_2019_07_18_173900"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\40M00S.mp4'\r\n");
    // 39 and 41 would be split if grouping ran on the remaining clips; they stay together because
    // the left-out 40 still counts.
    EXPECT_EQ(List(u"Porch_2019_07_18_173900_2"), "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\39M00S.mp4'\r\n"
                                                  "file 'D:\\Cams\\Yard\\2019Y07M18D08H\\41M00S.mp4'\r\n");
    // A group with no clips left gets neither a list nor a command, since ffmpeg would have
    // nothing to join.
    EXPECT_FALSE(temp.Exists(u"qv_Porch_2019_07_18_174500.txt"));
    EXPECT_EQ(Script(), Command("Porch_2019_07_18_173900") + Command("Porch_2019_07_18_173900_2") + Cleanup());
    EXPECT_EQ(temp.FileCount(), 3u);
}

TEST_F(MergeRunTest, ADriveRootCameraLeavesTheColonOutOfFileNames) {
    // The folder above the hour folder is the drive itself, "D:", and Windows does not allow a
    // colon in a plain file name.
    Run({u"D:\\2019Y07M18D08H\\39M00S.mp4"});
    EXPECT_EQ(List(u"D_2019_07_18_173900"), "file 'D:\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(Script(), Command("D_2019_07_18_173900") + Cleanup());
}

TEST_F(MergeRunTest, AnInvalidDateStopsTheRunAfterTheListsOfEndedGroups) {
    const std::string message =
        RunFailing({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4"), Clip(kPorch, u"2019Y07M18D08H", u"45M00S.mp4"),
                    Clip(kPorch, u"2019Y02M30D08H", u"46M00S.mp4")});
    // The message shows the clock as read from the path, 8:46, without the nine hours added.
    EXPECT_EQ(message, "'2019/2/30 8:46:0.0' is not a valid date and time");
    EXPECT_EQ(List(u"Porch_2019_07_18_173900"), "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    // The 08:45 clip ended the first group, so that list exists. Its own group was still open when
    // the third path failed, so its list was never written.
    EXPECT_FALSE(temp.Exists(u"qv_Porch_2019_07_18_174500.txt"));
    EXPECT_FALSE(temp.Exists(u"qv_veyo_int.bat"));
    EXPECT_TRUE(launched.empty());
}

TEST_F(MergeRunTest, AShiftPastTheCalendarStopsAtThatItem) {
    const std::string message =
        RunFailing({Clip(kPorch, u"9999Y12M31D08H", u"39M00S.mp4"), Clip(kPorch, u"9999Y12M31D20H", u"00M00S.mp4")});
    // 20:00 plus nine hours is 05:00 on the next day, in year 10000. Here the message shows the
    // shifted time, because the unshifted date is valid.
    EXPECT_EQ(message, "'10000/1/1 5:0:0.0' is not a valid date and time");
    // The second clip would end the first group, but its shifted time is checked before that
    // group's list is written, so no file exists yet.
    EXPECT_EQ(temp.FileCount(), 0u);
    EXPECT_TRUE(launched.empty());
}

TEST_F(MergeRunTest, AnOffsetThatIsNoIntegerStopsAtTheFirstItem) {
    EXPECT_EQ(RunFailing({Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")}, u"+9h"),
              "'+9h' is not a valid integer value");
    EXPECT_EQ(temp.FileCount(), 0u);
}

#ifdef _WIN32
// Wine's ntdll exports this function and the Windows one does not. The module is loaded in every
// process, so the handle lookup needs no load first.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
// The system's wording, which Wine words its own way, less the closing
// full stop that the error display adds back.
const std::string kMissingFolderText = UnderWine() ? "Path not found" : "The system cannot find the path specified";
// Windows reports opening an existing folder as a file as denied access, while POSIX systems have
// an error of their own for it.
const std::string kFolderInTheWayText = UnderWine() ? "Access denied" : "Access is denied";
#else
const std::string kMissingFolderText = "No such file or directory";
const std::string kFolderInTheWayText = "Is a directory";
#endif

std::string FullPath(const std::filesystem::path& path) {
    std::string text = ToUtf8(path.u16string());
#ifdef _WIN32
    // The error message is expected in backslashes throughout, while a path built by the library
    // may mix both separators.
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
#endif
    return text;
}

TEST(MergeRunFiles, AListThatCannotBeCreatedNamesItsFullPathAndTheSystemText) {
    ScratchFolder temp;
    std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")};
    bool launched = false;
    try {
        // The subfolder is never made, and the run is expected not to create it. The list is the
        // first file written, so it is the one named in the error.
        RunMerge({items, u"+9", u"D:\\Videos", temp.Path() + u"\\missing", u"C:\\Tools"},
                 [&](const std::u16string&) { launched = true; });
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ToUtf8(error.Message()), "Cannot create file \"" +
                                               FullPath(temp.HostPath(u"missing\\qv_Porch_2019_07_18_173900.txt")) +
                                               "\". " + kMissingFolderText);
    }
    EXPECT_FALSE(launched);
}

TEST(MergeRunFiles, AScriptThatCannotBeCreatedLeavesTheListsAndOpensNothing) {
    ScratchFolder temp;
    // A folder that already holds the script's name makes creating the script fail after the lists
    // have been written.
    temp.MakeFolder(u"qv_veyo_int.bat");
    std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")};
    bool launched = false;
    try {
        RunMerge({items, u"+9", u"D:\\Videos", temp.Path(), u"C:\\Tools"},
                 [&](const std::u16string&) { launched = true; });
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ToUtf8(error.Message()),
                  "Cannot create file \"" + FullPath(temp.HostPath(u"qv_veyo_int.bat")) + "\". " + kFolderInTheWayText);
    }
    // The list stays behind because deleting it is the script's job, and there is no script to
    // run.
    EXPECT_TRUE(temp.Exists(u"qv_Porch_2019_07_18_173900.txt"));
    EXPECT_FALSE(launched);
}

TEST(MergeRunFiles, AWriteThatCannotCompleteIsAStreamWriteError) {
    // The list's name is a link to a device that is always full. Under Wine
    // the link is made on the host side, and the folder is named by
    // ORVALEN_FULL_DEVICE_DIR.
    ScratchFolder temp;
    std::u16string folder = temp.Path();
#ifdef _WIN32
    folder = GetEnvironmentText(u"ORVALEN_FULL_DEVICE_DIR");
    if (folder.empty()) GTEST_SKIP() << "ORVALEN_FULL_DEVICE_DIR is not set";
#else
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the error comes
    // from the write and carries no file name or system text.
    std::filesystem::create_symlink("/dev/full", temp.HostPath(u"qv_Porch_2019_07_18_173900.txt"));
#endif
    std::vector<std::u16string> items{Clip(kPorch, u"2019Y07M18D08H", u"39M00S.mp4")};
    try {
        RunMerge({items, u"+9", u"D:\\Videos", folder, u"C:\\Tools"}, [](const std::u16string&) {});
        FAIL() << "no error";
    } catch (const AppError& caught) {
        EXPECT_EQ(ToUtf8(caught.Message()), "Stream write error");
    }
    // The script the run would have written next, in the host's spelling.
#ifdef _WIN32
    const std::filesystem::path script(folder + u"\\qv_veyo_int.bat");
#else
    const std::filesystem::path script = temp.HostPath(u"qv_veyo_int.bat");
#endif
    // The failed list must end the run, or the script would go on to name a list that is
    // incomplete.
    EXPECT_FALSE(std::filesystem::exists(script)) << script;
}

} // namespace
} // namespace orvalen
