// Run: the error display on an invalid clip date, on what the commands
// need, on an empty list, on a list whose every clip is left out and on an
// empty TEMP, and the shell refusing the script.
#include "AppError.h"
#include "ErrorTexts.h"
#include "MainControlIds.h"
#include "ShellOpen_win.h"
#include "SystemError_win.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace uitest;
using namespace orvalen;

namespace {

// The text of the error box that the window shows, which it closes.
std::wstring ErrorBoxText(const OrvalenProcess& orvalen) {
    HWND box = orvalen.WaitForMessageBox();
    EXPECT_EQ(Text(box), L"Orvalen");
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(::GetDlgItem(box, IDCANCEL), nullptr);
    std::wstring text = MessageBoxText(box);
    CloseMessageBox(box);
    orvalen.Sync();
    return text;
}

// Presses Run and gives the text of the error box that it shows, which it closes.
std::wstring RunError(const OrvalenProcess& orvalen) {
    ClickButton(orvalen.Control(kIdButton3));
    return ErrorBoxText(orvalen);
}

} // namespace

TEST(Run, AnInvalidDateShowsTheErrorAndTheWindowStaysUsable) {
    std::wstring temp = FreshFolder(L"run-error-temp");
    std::wstring source = FreshFolder(L"run-error-source");
    // A, then B which does not follow A, then C with 30 February: the plan
    // stops at C, before anything is written.
    MakeClip(source + L"\\Porch\\2018Y07M18D08H\\39M00S.mp4");
    MakeClip(source + L"\\Porch\\2018Y07M18D08H\\45M00S.mp4");
    MakeClip(source + L"\\Porch\\2019Y02M30D08H\\39M00S.mp4");
    OrvalenProcess orvalen(StartFolderWithStandIn(L"run-error-cwd"), temp);
    BrowseSource(orvalen, source);
    ChooseTarget(orvalen, FreshFolder(L"run-error-target"));
    HWND list = orvalen.Control(kIdSourceFiles);
    auto items = ListItems(list);
    ASSERT_EQ(items.size(), 3u);

    ClickButton(orvalen.Control(kIdButton3));
    HWND box = orvalen.WaitForMessageBox();
    EXPECT_EQ(Text(box), L"Orvalen");
    EXPECT_EQ(MessageBoxText(box), L"'2019/2/30 8:39:0.0' is not a valid date and time.");
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(::GetDlgItem(box, IDCANCEL), nullptr);
    CloseMessageBox(box);
    orvalen.Sync();

    EXPECT_FALSE(orvalen.HasExited());
    EXPECT_EQ(ListItems(list), items);
    // The run folder made for the plan went again with the error.
    EXPECT_TRUE(FolderEntries(temp).empty());

    // Still usable: Run again meets the same error, and the offset can change.
    ClickButton(orvalen.Control(kIdButton3));
    box = orvalen.WaitForMessageBox();
    EXPECT_EQ(MessageBoxText(box), L"'2019/2/30 8:39:0.0' is not a valid date and time.");
    CloseMessageBox(box);
    orvalen.Sync();
    EXPECT_FALSE(orvalen.HasExited());
}

// Without clips nothing is checked, written or removed, and the window stays.
TEST(Run, AltROverAnEmptyListSaysThereAreNoClipsAndWritesNothing) {
    std::wstring temp = FreshFolder(L"run-empty-temp");
    // A finished run's folder, which a Run's clean-up would remove.
    std::filesystem::create_directory(temp + L"\\Orvalen_20000101_000000");
    OrvalenProcess orvalen(FreshFolder(L"run-empty-cwd"), temp);
    orvalen.Activate();
    PressKey('R', {VK_MENU});

    EXPECT_EQ(ErrorBoxText(orvalen),
              L"There are no clips to merge. Choose the folder that holds the camera's recordings with Browse.");
    EXPECT_FALSE(orvalen.HasExited());
    EXPECT_EQ(FolderEntries(temp), std::vector<std::wstring>{L"Orvalen_20000101_000000"});
}

// Every clip fails the check: no question whose OK would merge nothing, but
// the error with the clips and their reasons.
TEST(Run, AListWhoseEveryClipIsLeftOutIsAnErrorAndWritesNothing) {
    std::wstring temp = FreshFolder(L"run-none-temp");
    std::wstring source = FreshFolder(L"run-none-source");
    const std::wstring hour = source + L"\\Porch\\2019Y07M18D08H";
    MakeFile(hour + L"\\39M00S.mp4"); // empty
    MakeFile(hour + L"\\40M00S.mp4");
    OrvalenProcess orvalen(StartFolderWithStandIn(L"run-none-cwd"), temp);
    BrowseSource(orvalen, source);
    ChooseTarget(orvalen, FreshFolder(L"run-none-target"));

    EXPECT_EQ(RunError(orvalen), L"None of the 2 clips can be merged:\r\n\r\n" + hour + L"\\39M00S.mp4 (empty)\r\n" +
                                     hour + L"\\40M00S.mp4 (empty)");
    EXPECT_FALSE(orvalen.HasExited());
    EXPECT_TRUE(FolderEntries(temp).empty());
}

// TEMP set but empty would name the root of the current drive.
TEST(Run, AnEmptyTempIsRefused) {
    std::wstring source = FreshFolder(L"run-notemp-source");
    MakeClip(source + L"\\Porch\\2019Y07M18D08H\\39M00S.mp4");
    const std::wstring cwd = StartFolderWithStandIn(L"run-notemp-cwd");
    OrvalenProcess orvalen(cwd, L"");
    BrowseSource(orvalen, source);
    ChooseTarget(orvalen, FreshFolder(L"run-notemp-target"));

    EXPECT_EQ(RunError(orvalen), L"The TEMP environment variable is not set.");
    EXPECT_FALSE(orvalen.HasExited());
    EXPECT_EQ(FolderEntries(cwd), std::vector<std::wstring>{L"ffmpeg.exe"});
}

// Run reads the listed clips, the selected offset, the target field, TEMP and
// the folder that was current at start, even after both pickers have run.
TEST(Run, TheScriptUsesTheInputsOfTheWindowAndTheStartFolder) {
    std::wstring cwd = StartFolderWithStandIn(L"run-inputs-cwd");
    std::wstring temp = FreshFolder(L"run-inputs-temp");
    std::wstring source = FreshFolder(L"run-inputs-source");
    std::wstring target = FreshFolder(L"run-inputs-target");
    MakeClip(source + L"\\Porch\\2019Y01M01D02H\\00M00S.mp4");
    OrvalenProcess orvalen(cwd, temp);
    BrowseSource(orvalen, source);
    ClickButton(orvalen.Control(kIdButton2));
    ConfirmFolder(orvalen.WaitForFolderDialog(), target);
    ASSERT_TRUE(WaitUntil([&] { return Text(orvalen.Control(kIdTargetDirectory)) == target; }));
    HWND offsets = orvalen.Control(kIdTimezone);
    ::SendMessageW(offsets, CB_SETCURSEL, 17, 0);
    ASSERT_EQ(ComboSelectedText(offsets), L"-5");

    ClickButton(orvalen.Control(kIdButton3));
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::wstring run = OnlyRunFolder(temp);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(ReadFileBytes(run + L"\\qv_veyo_int.bat"),
              "\"" + Narrow(cwd) + "\\ffmpeg.exe\" -f concat -safe 0 -i \"" + Narrow(run) +
                  "\\qv_Porch_2018_12_31_210000.txt\" -c copy \"" + Narrow(target) +
                  "\\Porch_2018_12_31_210000.mp4\" || pause\r\n" + "del \"" + Narrow(run) + "\\qv_*.txt\"\r\n");
}

// ffmpeg.exe is checked first, then the target; each failure is shown by the
// error display before anything is written, and Run works once it is mended.
TEST(Run, AMissingFfmpegOrTargetIsToldBeforeAnythingIsWritten) {
    std::wstring cwd = FreshFolder(L"run-checks-cwd");
    std::wstring temp = FreshFolder(L"run-checks-temp");
    std::wstring source = FreshFolder(L"run-checks-source");
    std::wstring target = FreshFolder(L"run-checks-target") + L"\\not yet";
    MakeClip(source + L"\\Porch\\2019Y01M01D02H\\00M00S.mp4");
    OrvalenProcess orvalen(cwd, temp);
    BrowseSource(orvalen, source);
    ChooseTarget(orvalen, target);

    EXPECT_EQ(RunError(orvalen), L"ffmpeg.exe was not found in \"" + cwd +
                                     L"\". Copy ffmpeg.exe into that folder, or start Orvalen from the folder "
                                     L"that holds it.");
    EXPECT_TRUE(FolderEntries(temp).empty());
    std::filesystem::copy_file(HostPathFromEnvironment("ORVALEN_FFMPEG_STANDIN"), cwd + L"\\ffmpeg.exe");
    EXPECT_EQ(RunError(orvalen), L"The target folder \"" + target + L"\" does not exist.");
    EXPECT_TRUE(FolderEntries(temp).empty());
    EXPECT_FALSE(orvalen.HasExited());

    std::filesystem::create_directory(target);
    ClickButton(orvalen.Control(kIdButton3));
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(OnlyRunFolder(temp).empty());
}

// The launcher that Run hands the script to: a script the shell cannot open
// is an error with the system's reason, not a silent success.
TEST(Run, AScriptTheShellRefusesIsAnErrorWithTheSystemText) {
    const std::wstring script = FreshFolder(L"run-refused") + L"\\qv_veyo_int.bat";
    const std::u16string path(script.begin(), script.end());
    try {
        StartScript(nullptr, path);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ErrorText(error), u"Cannot start \"" + path + u"\". " + SystemErrorText(ERROR_FILE_NOT_FOUND));
    }
}
