// Run: the error display on an invalid clip date, and a Run over an empty list.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

using namespace uitest;
using namespace orvalen;

TEST(Run, AnInvalidDateShowsTheErrorAndTheWindowStaysUsable) {
    std::wstring temp = FreshFolder(L"run-error-temp");
    std::wstring source = FreshFolder(L"run-error-source");
    // A, then B which does not follow A, then C with 30 February: A's list is
    // written when B opens its group, then the run stops at C.
    MakeFile(source + L"\\Porch\\2018Y07M18D08H\\39M00S.mp4");
    MakeFile(source + L"\\Porch\\2018Y07M18D08H\\45M00S.mp4");
    MakeFile(source + L"\\Porch\\2019Y02M30D08H\\39M00S.mp4");
    OrvalenProcess orvalen(FreshFolder(L"run-error-cwd"), temp);
    BrowseSource(orvalen, source);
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
    EXPECT_EQ(ReadFileBytes(temp + L"\\qv_Porch_2018_07_18_173900.txt"),
              "file '" + std::string(source.begin(), source.end()) + "\\Porch\\2018Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_FALSE(FileExists(temp + L"\\qv_Porch_2018_07_18_174500.txt"));
    EXPECT_FALSE(FileExists(temp + L"\\qv_veyo_int.bat"));

    // Still usable: Run again meets the same error, and the offset can change.
    ClickButton(orvalen.Control(kIdButton3));
    box = orvalen.WaitForMessageBox();
    EXPECT_EQ(MessageBoxText(box), L"'2019/2/30 8:39:0.0' is not a valid date and time.");
    CloseMessageBox(box);
    orvalen.Sync();
    EXPECT_FALSE(orvalen.HasExited());
}

TEST(Run, AltROverAnEmptyListLaunchesTheCleanUpScriptAndCloses) {
    std::wstring temp = FreshFolder(L"run-empty-temp");
    // A list left by an earlier run: the launched script's clean-up line removes it.
    MakeFile(temp + L"\\qv_left_over.txt");
    OrvalenProcess orvalen(FreshFolder(L"run-empty-cwd"), temp);
    orvalen.Activate();
    PressKey('R', {VK_MENU});

    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    std::string narrowTemp(temp.begin(), temp.end());
    EXPECT_EQ(ReadFileBytes(temp + L"\\qv_veyo_int.bat"), "del \"" + narrowTemp + "\\qv_*.txt\"\r\n");
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(temp + L"\\qv_left_over.txt"); })) << "the merge script did not run";
}

// Run reads the listed clips, the selected offset, the target field, TEMP and
// the folder that was current at start, even after both pickers have run.
TEST(Run, TheScriptUsesTheInputsOfTheWindowAndTheStartFolder) {
    std::wstring cwd = FreshFolder(L"run-inputs-cwd");
    std::wstring temp = FreshFolder(L"run-inputs-temp");
    std::wstring source = FreshFolder(L"run-inputs-source");
    std::wstring target = FreshFolder(L"run-inputs-target");
    MakeFile(source + L"\\Porch\\2019Y01M01D02H\\00M00S.mp4");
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
    auto narrow = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
    EXPECT_EQ(ReadFileBytes(temp + L"\\qv_veyo_int.bat"),
              "\"" + narrow(cwd) + "\\ffmpeg.exe\" -f concat -safe 0 -i \"" + narrow(temp) +
                  "\\qv_Porch_2018_12_31_210000.txt\" -c copy \"" + narrow(target) +
                  "\\Porch_2018_12_31_210000.mp4\"\r\n" + "del \"" + narrow(temp) + "\\qv_*.txt\"\r\n");
}
