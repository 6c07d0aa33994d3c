// A camera whose last clip lost its index when its power went, through the
// real window with the real ffmpeg.exe: rebuild.sh makes the clips (the
// last one written by an ffmpeg that it kills), runs this case, and
// measures the video that the merge script wrote.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <cstring>
#include <string>

using namespace uitest;
using namespace orvalen;

// Run asks, naming the cut clip as rebuilt and what of its sound is silent; OK writes the
// rebuilt copy into the run folder, where the list names it after the
// camera's whole clips, and the script joins the three.
TEST(Rebuild, AClipCutByAPowerLossIsRebuiltAndJoinedAfterTheWholeClips) {
    if (!std::getenv("ORVALEN_REBUILD_DIR")) GTEST_SKIP() << "run by rebuild.sh, which makes the clips";
    const std::wstring ffmpegDir = HostPathFromEnvironment("ORVALEN_FFMPEG_DIR");
    const std::wstring temp = L"S:\\temp";
    const std::wstring target = L"S:\\Out";
    OrvalenProcess orvalen(ffmpegDir, temp);
    BrowseSource(orvalen, L"S:\\Porch");
    ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 3u);
    ChooseTarget(orvalen, target);

    ClickButton(orvalen.Control(kIdButton3));
    HWND question = orvalen.WaitForMessageBox();
    const std::wstring text = MessageBoxText(question);
    EXPECT_NE(text.find(L"S:\\Porch\\2019Y07M18D12H\\02M00S.mp4 (rebuilt: "), std::wstring::npos) << Narrow(text);
    // rebuild.sh tells what it says of the sound: nothing when the whole AAC
    // frames cover the pictures.
    const char* sound = std::getenv("ORVALEN_REBUILD_SOUND");
    ASSERT_TRUE(sound);
    const std::wstring soundText(sound, sound + std::strlen(sound));
    EXPECT_NE(text.find(soundText + L"\r\n"), std::wstring::npos) << Narrow(text) << " without " << sound;
    DWORD exitCode = 1;
    const std::optional<std::wstring> stayed = AnswerOkAndWaitForExit(orvalen, question, exitCode);
    ASSERT_FALSE(stayed) << "the window did not close after OK; it says: " << Narrow(*stayed);
    EXPECT_EQ(exitCode, 0u);

    const std::wstring run = OnlyRunFolder(temp);
    ASSERT_FALSE(run.empty());
    EXPECT_TRUE(FileExists(run + L"\\rebuilt_0001.mp4"));
    EXPECT_EQ(ReadFileBytes(run + L"\\qv_Porch_2019_07_18_210000.txt"),
              "file 'S:\\Porch\\2019Y07M18D12H\\00M00S.mp4'\r\nfile 'S:\\Porch\\2019Y07M18D12H\\01M00S.mp4'\r\n"
              "file 'rebuilt_0001.mp4'\r\n");
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}
