// The whole program on real clips with the real ffmpeg.exe. end_to_end.sh
// makes the clips, runs this case, takes the screenshot it asks for, and
// checks the merged videos afterwards.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace uitest;
using namespace orvalen;

namespace {

bool HasConcatLists(const std::wstring& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
        std::wstring name = entry.path().filename().wstring();
        if (name.starts_with(L"qv_") && name.ends_with(L".txt")) return true;
    }
    return false;
}

} // namespace

TEST(EndToEnd, MergesACameraFolderWithTheRealFfmpeg) {
    if (!std::getenv("ORVALEN_E2E_DIR")) GTEST_SKIP() << "run by end_to_end.sh, which makes the clips";
    std::wstring e2e = HostPathFromEnvironment("ORVALEN_E2E_DIR");
    // The same folder through the drive letter that end_to_end.sh gave it.
    std::wstring drive = L"V:";
    std::wstring temp = drive + L"\\temp";
    std::wstring target = drive + L"\\Out 100%";

    // ffmpeg.exe is looked for in the folder that is current at start.
    OrvalenProcess orvalen(HostPathFromEnvironment("ORVALEN_FFMPEG_DIR"), temp);
    BrowseSource(orvalen, drive + L"\\Cams");
    ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 5u);
    ClickButton(orvalen.Control(kIdButton2));
    ConfirmFolder(orvalen.WaitForFolderDialog(), target);
    ASSERT_TRUE(WaitUntil([&] { return Text(orvalen.Control(kIdTargetDirectory)) == target; }));

    // The window's client area as a user sees it before Run: end_to_end.sh
    // takes the picture. The title bar is left out: without a window manager
    // Wine draws it itself, with a letter "r" where Windows shows the close
    // box's cross.
    RECT client{};
    ::GetClientRect(orvalen.Main(), &client);
    ::MapWindowPoints(orvalen.Main(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    {
        std::ofstream wanted(std::filesystem::path(e2e + L"\\shot-wanted.part"));
        wanted << client.left << ' ' << client.top << ' ' << client.right - client.left << ' '
               << client.bottom - client.top << '\n';
    }
    // Renamed when complete, so that the script never reads half of it.
    std::filesystem::rename(std::filesystem::path(e2e + L"\\shot-wanted.part"),
                            std::filesystem::path(e2e + L"\\shot-wanted"));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(e2e + L"\\shot-done"); })) << "no screenshot was taken";

    ClickButton(orvalen.Control(kIdButton3));
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    ASSERT_TRUE(FileExists(temp + L"\\qv_veyo_int.bat"));
    // The script's last line deletes the lists: once they are gone, it is done.
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(temp); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}
