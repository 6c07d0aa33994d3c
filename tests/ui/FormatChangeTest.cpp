// A camera whose settings change inside a run, through the real window
// with the real ffmpeg.exe: format_change.sh makes the clips, runs this
// case, and measures the videos that the merge script wrote.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace uitest;
using namespace orvalen;

// Six clips that follow one another minute by minute: the 3rd changes the
// picture size, the 5th adds sound. The Run asks nothing (every clip is
// sound) and its script makes three videos.
TEST(FormatChange, ARunWhoseSettingsChangeBecomesOneVideoPerFormat) {
    if (!std::getenv("ORVALEN_FORMAT_DIR")) GTEST_SKIP() << "run by format_change.sh, which makes the clips";
    const std::wstring temp = L"W:\\temp";
    const std::wstring target = L"W:\\Out";
    OrvalenProcess orvalen(HostPathFromEnvironment("ORVALEN_FFMPEG_DIR"), temp);
    BrowseSource(orvalen, L"W:\\Cam");
    ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 6u);
    ChooseTarget(orvalen, target);

    const std::wstring run = RunWithoutQuestion(orvalen, temp);
    const std::string script = ReadFileBytes(run + L"\\qv_veyo_int.bat");
    for (const char* group : {"Cam_2019_07_18_210000", "Cam_2019_07_18_210200", "Cam_2019_07_18_210400"})
        EXPECT_NE(script.find(std::string(group) + ".mp4"), std::string::npos) << group << " in\n" << script;
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}

// Four H.265 clips that follow one another minute by minute, of one size
// and codec, whose parameter sets change at the 3rd: the script makes two
// videos, one for each, which parameter_sets.sh decodes.
TEST(ParameterSetChange, H265ClipsOfOtherParameterSetsBecomeVideosOfTheirOwn) {
    if (!std::getenv("ORVALEN_PARAMETER_SETS_DIR")) GTEST_SKIP() << "run by parameter_sets.sh, which makes the clips";
    const std::wstring temp = L"P:\\temp";
    const std::wstring target = L"P:\\Out";
    OrvalenProcess orvalen(HostPathFromEnvironment("ORVALEN_FFMPEG_DIR"), temp);
    BrowseSource(orvalen, L"P:\\Cam");
    ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 4u);
    ChooseTarget(orvalen, target);

    const std::wstring run = RunWithoutQuestion(orvalen, temp);
    const std::string script = ReadFileBytes(run + L"\\qv_veyo_int.bat");
    for (const char* group : {"Cam_2019_07_18_210000", "Cam_2019_07_18_210200"})
        EXPECT_NE(script.find(std::string(group) + ".mp4"), std::string::npos) << group << " in\n" << script;
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}
