// The whole program on real clips with the real ffmpeg.exe. end_to_end.sh
// makes the clips, runs this case, takes the screenshot it asks for, and
// checks the merged videos afterwards.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace uitest;
using namespace orvalen;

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
    const std::wstring run = OnlyRunFolder(temp);
    ASSERT_TRUE(FileExists(run + L"\\qv_veyo_int.bat"));
    // The script's last line deletes the lists: once they are gone, it is done.
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}

namespace {

// Every file of a folder with its bytes.
std::map<std::wstring, std::string> FolderFiles(const std::wstring& folder) {
    std::map<std::wstring, std::string> files;
    for (const std::wstring& name : FolderEntries(folder))
        files[name] = ReadFileBytes(folder + L"\\" + name);
    return files;
}

// One Run through the window: Browse `source` (when given), target `target`, Run, exit.
void RunOnce(const std::wstring& temp, const std::wstring& source, const std::wstring& target) {
    OrvalenProcess orvalen(HostPathFromEnvironment("ORVALEN_FFMPEG_DIR"), temp);
    if (!source.empty()) BrowseSource(orvalen, source);
    ClickButton(orvalen.Control(kIdButton2));
    ConfirmFolder(orvalen.WaitForFolderDialog(), target);
    ASSERT_TRUE(WaitUntil([&] { return Text(orvalen.Control(kIdTargetDirectory)) == target; }));
    ClickButton(orvalen.Control(kIdButton3));
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// The run folders in `temp` that are not in `known`.
std::vector<std::wstring> NewEntries(const std::wstring& temp, const std::vector<std::wstring>& known) {
    std::vector<std::wstring> added;
    for (const std::wstring& name : FolderEntries(temp)) {
        if (std::find(known.begin(), known.end(), name) == known.end()) added.push_back(name);
    }
    return added;
}

} // namespace

// The second camera's Run comes while the first camera's script is still
// joining: each script keeps its own folder, and both cameras get all their
// videos (end_to_end.sh measures them). A third Run, for a third camera,
// removes the two finished run folders and nothing else.
TEST(EndToEnd, OverlappingRunsOfTwoCamerasKeepToTheirOwnFolders) {
    if (!std::getenv("ORVALEN_E2E_DIR")) GTEST_SKIP() << "run by end_to_end.sh, which makes the clips";
    const std::wstring temp = L"V:\\overlap\\temp";
    const std::wstring target = L"V:\\overlap\\Out";
    // Not this program's, or a script the user stopped: all of it stays.
    MakeFile(temp + L"\\qv_loose.txt");
    MakeFile(temp + L"\\Orvalen_20000101_000000\\qv_stopped.txt");
    MakeFile(temp + L"\\Orvalen_old\\qv_veyo_int.bat");
    const std::vector<std::wstring> before = FolderEntries(temp);

    RunOnce(temp, L"V:\\overlap\\Front", target);
    const std::vector<std::wstring> firstRun = NewEntries(temp, before);
    ASSERT_EQ(firstRun.size(), 1u);
    const std::wstring first = temp + L"\\" + firstRun[0];
    // The first script has joined a group and has more to do.
    ASSERT_TRUE(
        WaitUntil([&] { return FileExists(target + L"\\Front_2019_07_18_190000.mp4"); }, std::chrono::seconds(300)));
    const auto firstFiles = FolderFiles(first);

    RunOnce(temp, L"V:\\overlap\\Back", target);
    std::vector<std::wstring> known = before;
    known.push_back(firstRun[0]);
    const std::vector<std::wstring> secondRun = NewEntries(temp, known);
    ASSERT_EQ(secondRun.size(), 1u);
    const std::wstring second = temp + L"\\" + secondRun[0];
    ASSERT_TRUE(HasConcatLists(first)) << "the first script ended before the second Run: give it more clips";
    // Nothing new in the first run's folder, nothing changed; its script
    // only deletes its lists at the end.
    for (const auto& [name, bytes] : FolderFiles(first)) {
        ASSERT_TRUE(firstFiles.contains(name))
            << "new in the first run's folder: " << std::string(name.begin(), name.end());
        EXPECT_EQ(bytes, firstFiles.at(name));
    }

    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(first) && !HasConcatLists(second); }, std::chrono::seconds(600)))
        << "the merge scripts did not finish";

    RunOnce(temp, L"V:\\overlap\\Side", target);
    const std::vector<std::wstring> thirdRun = NewEntries(temp, before);
    ASSERT_EQ(thirdRun.size(), 1u) << "the finished run folders stay";
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(temp + L"\\" + thirdRun[0]); }, std::chrono::seconds(300)))
        << "the third merge script did not finish";
    EXPECT_NE(thirdRun[0], firstRun[0]);
    EXPECT_NE(thirdRun[0], secondRun[0]);
    EXPECT_TRUE(FileExists(temp + L"\\qv_loose.txt"));
    EXPECT_TRUE(FileExists(temp + L"\\Orvalen_20000101_000000\\qv_stopped.txt"));
    EXPECT_TRUE(FileExists(temp + L"\\Orvalen_old\\qv_veyo_int.bat"));
}

// Clips that would stop ffmpeg in the middle of a run: the user is asked
// first, Cancel writes nothing, and after OK the videos hold the intact clips
// under the names they would have had (end_to_end.sh measures them).
TEST(EndToEnd, ClipsThatCannotBeMergedAreToldAndLeftOut) {
    if (!std::getenv("ORVALEN_E2E_DIR")) GTEST_SKIP() << "run by end_to_end.sh, which makes the clips";
    const std::wstring temp = L"V:\\damaged\\temp";
    const std::wstring target = L"V:\\damaged\\Out";
    const std::wstring hour = L"V:\\damaged\\Cam\\2019Y07M18D11H";
    OrvalenProcess orvalen(HostPathFromEnvironment("ORVALEN_FFMPEG_DIR"), temp);
    BrowseSource(orvalen, L"V:\\damaged\\Cam");
    ASSERT_EQ(ListItems(orvalen.Control(kIdSourceFiles)).size(), 8u);
    std::filesystem::remove(std::filesystem::path(hour + L"\\03M00S.mp4"));
    ClickButton(orvalen.Control(kIdButton2));
    ConfirmFolder(orvalen.WaitForFolderDialog(), target);
    ASSERT_TRUE(WaitUntil([&] { return Text(orvalen.Control(kIdTargetDirectory)) == target; }));

    const std::wstring question = L"4 of 8 clips cannot be merged and will be left out:\r\n\r\n" + hour +
                                  L"\\01M00S.mp4 (empty)\r\n" + hour + L"\\02M00S.mp4 (damaged)\r\n" + hour +
                                  L"\\03M00S.mp4 (missing)\r\n" + hour +
                                  L"\\20M00S.mp4 (empty)\r\n\r\nPress OK to merge the other clips.";
    ClickButton(orvalen.Control(kIdButton3));
    HWND box = orvalen.WaitForMessageBox();
    EXPECT_EQ(Text(box), L"Orvalen");
    EXPECT_EQ(MessageBoxText(box), question);
    ASSERT_NE(::GetDlgItem(box, IDCANCEL), nullptr);
    CancelDialog(box);
    orvalen.Sync();
    EXPECT_FALSE(orvalen.HasExited());
    EXPECT_TRUE(FolderEntries(temp).empty()) << "Cancel wrote something";

    ClickButton(orvalen.Control(kIdButton3));
    box = orvalen.WaitForMessageBox();
    EXPECT_EQ(MessageBoxText(box), question);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::wstring run = OnlyRunFolder(temp);
    ASSERT_FALSE(run.empty());
    // The group of the lone empty clip at 20 minutes has no list and no command.
    const std::string script = ReadFileBytes(run + L"\\qv_veyo_int.bat");
    EXPECT_EQ(script.find("Cam_2019_07_18_202000"), std::string::npos) << script;
    EXPECT_TRUE(WaitUntil([&] { return !HasConcatLists(run); }, std::chrono::seconds(300)))
        << "the merge script did not finish";
}
