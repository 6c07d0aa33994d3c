// Access keys, Enter and Esc, pressed as real keys.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

using namespace uitest;
using namespace orvalen;

namespace {

class Keyboard : public ::testing::Test {
protected:
    Keyboard() : orvalen_(FreshFolder(L"keys-cwd"), FreshFolder(L"keys-temp")) {}
    void SetUp() override {
        orvalen_.Activate();
        ASSERT_TRUE(WaitUntil([&] { return orvalen_.Focus() == Control(kIdSourceDirectory); }))
            << "the source field does not have the focus at start";
    }
    HWND Control(int id) { return orvalen_.Control(id); }
    // Tabs forward until `id` has the focus, once round the tab order at most.
    void TabTo(int id) {
        for (int presses = 0; orvalen_.Focus() != Control(id); ++presses) {
            ASSERT_LT(presses, 8) << "Tab does not reach control " << id;
            HWND before = orvalen_.Focus();
            PressKey(VK_TAB);
            ASSERT_TRUE(WaitUntil([&] { return orvalen_.Focus() != before; })) << "Tab does not move the focus";
        }
    }
    OrvalenProcess orvalen_;
};

} // namespace

TEST_F(Keyboard, AltBPressesSourceBrowseEvenWhenTargetBrowseHasTheFocus) {
    std::wstring folder = FreshFolder(L"keys-source");
    std::wstring target = Text(Control(kIdTargetDirectory));
    ASSERT_NO_FATAL_FAILURE(TabTo(kIdButton2));

    PressKey('B', {VK_MENU});
    ConfirmFolder(orvalen_.WaitForFolderDialog(), folder);
    EXPECT_TRUE(WaitUntil([&] { return Text(Control(kIdSourceDirectory)) == folder; }));
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), target);

    // And from the first control as well, where the dialog manager would agree.
    orvalen_.Activate();
    ASSERT_NO_FATAL_FAILURE(TabTo(kIdSourceDirectory));
    PressKey('B', {VK_MENU});
    CancelDialog(orvalen_.WaitForFolderDialog());
    orvalen_.Sync();
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), folder);
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), target);
}

// The label's access key moves the focus to the list of longest videos from
// wherever it is, and the arrows choose in it; nothing else moves.
TEST_F(Keyboard, AltLMovesTheFocusToTheLongestVideoWhoseArrowsChoose) {
    HWND longest = Control(kIdLongestVideo);
    ASSERT_NO_FATAL_FAILURE(TabTo(kIdButton2));
    PressKey('L', {VK_MENU});
    EXPECT_TRUE(WaitUntil([&] { return orvalen_.Focus() == longest; })) << "Alt+L does not reach the list";
    PressKey(VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return ComboSelectedText(longest) == L"15 minutes"; }));
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return ComboSelectedText(longest) == L"1 day"; }));
    PressKey(VK_UP);
    EXPECT_TRUE(WaitUntil([&] { return ComboSelectedText(longest) == L"1 hour"; }));
    orvalen_.Sync();
    EXPECT_EQ(ComboSelectedText(Control(kIdTimezone)), L"+9");
    EXPECT_EQ(orvalen_.FindFolderDialog(), nullptr);
    EXPECT_EQ(orvalen_.FindMessageBox(), nullptr);

    // From the source field as well.
    ASSERT_NO_FATAL_FAILURE(TabTo(kIdSourceDirectory));
    PressKey('L', {VK_MENU});
    EXPECT_TRUE(WaitUntil([&] { return orvalen_.Focus() == longest; }));
    EXPECT_EQ(ComboSelectedText(longest), L"1 hour");
}

TEST_F(Keyboard, EnterAndEscDoNothingUnlessAButtonHasTheFocus) {
    // The focus is in the source field: neither key presses a button or closes.
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(TabTo(kIdButton1)); // keys are handled in order, so the two above are done
    orvalen_.Sync();
    EXPECT_EQ(orvalen_.FindFolderDialog(), nullptr);
    EXPECT_EQ(orvalen_.FindMessageBox(), nullptr);
    EXPECT_FALSE(orvalen_.HasExited());
    EXPECT_TRUE(::IsWindowVisible(orvalen_.Main()));

    // Esc on a focused button does nothing either; Enter presses that button.
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return orvalen_.Focus() == Control(kIdSourceFiles); }));
    EXPECT_EQ(orvalen_.FindFolderDialog(), nullptr);
    EXPECT_FALSE(orvalen_.HasExited());

    ASSERT_NO_FATAL_FAILURE(TabTo(kIdButton2));
    PressKey(VK_RETURN);
    CancelDialog(orvalen_.WaitForFolderDialog());
    orvalen_.Sync();
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), L"");
    EXPECT_FALSE(orvalen_.HasExited());
}

TEST_F(Keyboard, AltF4ClosesTheWindowAndEndsTheProgram) {
    PressKey(VK_F4, {VK_MENU});
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen_.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
}
