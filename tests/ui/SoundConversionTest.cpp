// Cameras whose sound the MP4 writer cannot copy, through the real window
// with the real ffmpeg.exe: sound_conversion.sh makes the clips, runs this
// case, and measures the videos that the merge scripts wrote.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace uitest;
using namespace orvalen;

// One Run per camera, three clips each that follow one another: the A-law
// and the mu-law camera get the command that converts their sound, the AAC
// camera the stream copy it always had, byte for byte.
TEST(SoundConversion, G711SoundIsConvertedAndAacSoundCopied) {
    if (!std::getenv("ORVALEN_SOUND_DIR")) GTEST_SKIP() << "run by sound_conversion.sh, which makes the clips";
    const std::wstring ffmpegDir = HostPathFromEnvironment("ORVALEN_FFMPEG_DIR");
    const struct {
        const wchar_t* camera;
        const char* codecs; // between the list and the video in the command
    } cases[] = {
        {L"Alaw", "-c:v copy -c:a aac -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01"},
        {L"Mulaw", "-c:v copy -c:a aac -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01"},
        {L"Aac", "-c copy"},
    };
    for (const auto& c : cases) {
        const std::wstring camera = c.camera;
        SCOPED_TRACE(Narrow(camera));
        const std::wstring temp = L"S:\\temp\\" + camera;
        const std::wstring target = L"S:\\Out";
        OrvalenProcess orvalen(ffmpegDir, temp);
        BrowseSource(orvalen, L"S:\\" + camera);
        ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 3u);
        ChooseTarget(orvalen, target);

        const std::wstring run = RunWithoutQuestion(orvalen, temp);
        const std::string group = Narrow(camera) + "_2019_07_18_210000";
        EXPECT_EQ(ReadFileBytes(run + L"\\qv_veyo_int.bat"),
                  "\"" + Narrow(ffmpegDir) + "\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Narrow(run) + "\\qv_" + group +
                      ".txt\" " + c.codecs + " \"" + Narrow(target) + "\\" + group + ".mp4\" || pause\r\n" + "del \"" +
                      Narrow(run) + "\\qv_*.txt\"\r\n");
        EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
            << "the merge script did not finish";
    }
}
