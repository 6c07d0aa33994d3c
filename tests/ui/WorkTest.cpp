// Long work in the background: the search and the check run on the
// window's worker, show their progress, stop on Cancel and Esc, and leave
// the window as the issue of a cancel says; and what a search that found
// nothing tells the user.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <regex>

using namespace uitest;
using namespace orvalen;

namespace {



// The camera folder of the large tree that CTest generates once on the host:
// enough clips that the search and the check last while the test reads
// their progress.
std::wstring LargeTree() { return HostPathFromEnvironment("ORVALEN_UI_LARGE_TREE") + L"\\Porch"; }
std::size_t LargeTreeClips() {
    return static_cast<std::size_t>(std::stoul(std::getenv("ORVALEN_UI_LARGE_TREE_CLIPS")));
}

LRESULT ListCount(const OrvalenProcess& orvalen) {
    return ::SendMessageW(orvalen.Control(kIdSourceFiles), LB_GETCOUNT, 0, 0);
}

// While work runs, only Cancel takes input.
void ExpectInputsDisabled(const OrvalenProcess& orvalen, bool disabled) {
    for (int id : {kIdButton1, kIdButton2, kIdButton3, kIdTimezone, kIdLongestVideo, kIdLabel5}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(::IsWindowEnabled(orvalen.Control(id)) == FALSE, disabled);
    }
    EXPECT_EQ(::IsWindowEnabled(orvalen.Control(kIdCancelButton)) != FALSE, disabled);
}

// Polls the status text until it matches `pattern` with the number of group
// `count` above zero, while the work still runs; gives the text, or nothing
// when the work ended first.
std::wstring ProgressWithCount(const OrvalenProcess& orvalen, const std::wregex& pattern, std::size_t count) {
    std::wstring seen;
    // The click that starts the work is posted: wait until it has started.
    if (!WaitUntil([&] { return orvalen.Working() || orvalen.FindMessageBox(); })) return seen;
    WaitUntil([&] {
        if (!orvalen.Working()) return true;
        const std::wstring text = StatusText(orvalen);
        std::wsmatch match;
        if (!std::regex_match(text, match, pattern) || std::stoul(match[count].str()) == 0) return false;
        seen = text;
        return true;
    });
    return seen;
}

// Browses the large tree, chooses an empty target and presses Run; returns
// once the status shows the check under way with a count above zero.
void RunUntilTheCheckShowsProgress(const OrvalenProcess& orvalen, const std::wstring& target) {
    BrowseSource(orvalen, LargeTree());
    ASSERT_EQ(static_cast<std::size_t>(ListCount(orvalen)), LargeTreeClips());
    ASSERT_NO_FATAL_FAILURE(ChooseTarget(orvalen, target));
    ClickButton(orvalen.Control(kIdButton3));
    const std::wregex checking(LR"(Checking clips: (\d+) of (\d+))");
    const std::wstring text = ProgressWithCount(orvalen, checking, 1);
    std::wsmatch progress;
    ASSERT_TRUE(std::regex_match(text, progress, checking))
        << "the check ended before its progress showed a count; the status reads \"" << Narrow(StatusText(orvalen))
        << "\"" << (orvalen.FindMessageBox() ? ", and a message box is open" : "");
    EXPECT_EQ(std::stoul(progress[2].str()), LargeTreeClips());
    HWND bar = orvalen.Control(kIdProgressBar);
    EXPECT_TRUE(::IsWindowVisible(bar));
    EXPECT_EQ(static_cast<std::size_t>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0)), LargeTreeClips());
    EXPECT_TRUE(WaitUntil([&] { return !orvalen.Working() || ::SendMessageW(bar, PBM_GETPOS, 0, 0) > 0; }));
    ExpectInputsDisabled(orvalen, true);
}

} // namespace

TEST(Work, TheSearchShowsItsProgressAndCancelKeepsTheListAndTheField) {
    OrvalenProcess orvalen(FreshFolder(L"work-search-cwd"), FreshFolder(L"work-search-temp"));
    const std::wstring small = FreshFolder(L"work-search-small");
    MakeClip(small + L"\\2019Y07M18D08H\\39M00S.mp4");
    BrowseSource(orvalen, small);
    const std::vector<std::wstring> items = ListItems(orvalen.Control(kIdSourceFiles));
    ASSERT_EQ(items.size(), 1u);
    ExpectInputsDisabled(orvalen, false);

    StartBrowse(orvalen, LargeTree());
    // The folder being searched, then the count of clips found so far.
    const std::wregex searching(LR"(Searching (.*\\)\r\n(\d+) clips found so far)");
    const std::wstring text = ProgressWithCount(orvalen, searching, 2);
    std::wsmatch match;
    ASSERT_TRUE(std::regex_match(text, match, searching)) << "the search ended before its progress showed a count";
    EXPECT_TRUE(match[1].str().starts_with(LargeTree() + L"\\"));
    EXPECT_GT(std::stoul(match[2].str()), 0u);
    ExpectInputsDisabled(orvalen, true);

    ClickButton(orvalen.Control(kIdCancelButton));
    orvalen.WaitUntilIdle();
    EXPECT_EQ(ListItems(orvalen.Control(kIdSourceFiles)), items);
    EXPECT_EQ(Text(orvalen.Control(kIdSourceDirectory)), small);
    EXPECT_EQ(StatusText(orvalen), L"");
    ExpectInputsDisabled(orvalen, false);

    // Not cancelled, the same search fills the list whole.
    BrowseSource(orvalen, LargeTree());
    EXPECT_EQ(static_cast<std::size_t>(ListCount(orvalen)), LargeTreeClips());
    EXPECT_EQ(StatusText(orvalen), L"");
}

// Esc and the Cancel button stop the check alike: nothing is written, no
// run folder is left, and the window is as it was, ready for another Run.
TEST(Work, CancelDuringTheCheckWritesNothingAndKeepsTheWindow) {
    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancel");
        const std::wstring temp = FreshFolder(L"work-check-temp");
        const std::wstring target = FreshFolder(L"work-check-target");
        OrvalenProcess orvalen(StartFolderWithStandIn(L"work-check-cwd"), temp);
        ASSERT_NO_FATAL_FAILURE(RunUntilTheCheckShowsProgress(orvalen, target));
        if (byEsc) {
            orvalen.Activate();
            EXPECT_EQ(orvalen.Focus(), orvalen.Control(kIdCancelButton));
            PressKey(VK_ESCAPE);
        } else {
            ClickButton(orvalen.Control(kIdCancelButton));
        }
        orvalen.WaitUntilIdle();
        EXPECT_EQ(orvalen.FindMessageBox(), nullptr);
        EXPECT_FALSE(orvalen.HasExited());
        EXPECT_TRUE(FolderEntries(temp).empty());
        EXPECT_TRUE(FolderEntries(target).empty());
        EXPECT_EQ(static_cast<std::size_t>(ListCount(orvalen)), LargeTreeClips());
        EXPECT_EQ(Text(orvalen.Control(kIdSourceDirectory)), LargeTree());
        EXPECT_EQ(StatusText(orvalen), L"");
        EXPECT_FALSE(::IsWindowVisible(orvalen.Control(kIdProgressBar)));
        ExpectInputsDisabled(orvalen, false);
        if (byEsc) {
            // The focus goes back to Run, which had it when the work began; Esc
            // when idle does nothing.
            EXPECT_TRUE(WaitUntil([&] { return orvalen.Focus() == orvalen.Control(kIdButton3); }));
            PressKey(VK_ESCAPE);
            orvalen.Sync();
            EXPECT_FALSE(orvalen.Working());
            EXPECT_EQ(orvalen.FindMessageBox(), nullptr);
            EXPECT_FALSE(orvalen.HasExited());
        }
    }
}

TEST(Work, ClosingTheWindowDuringTheCheckEndsTheProgramWithNothingInTemp) {
    const std::wstring temp = FreshFolder(L"work-close-temp");
    const std::wstring target = FreshFolder(L"work-close-target");
    OrvalenProcess orvalen(StartFolderWithStandIn(L"work-close-cwd"), temp);
    ASSERT_NO_FATAL_FAILURE(RunUntilTheCheckShowsProgress(orvalen, target));
    ::PostMessageW(orvalen.Main(), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(orvalen.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(FolderEntries(temp).empty());
    EXPECT_TRUE(FolderEntries(target).empty());
}

TEST(Work, ASearchThatFindsNoClipSaysWhyUntilTheNextSearch) {
    OrvalenProcess orvalen(FreshFolder(L"work-none-cwd"), FreshFolder(L"work-none-temp"));
    const std::wstring none = FreshFolder(L"work-none-source");
    MakeFile(none + L"\\holiday.mp4");
    MakeFile(none + L"\\2019Y07M18D08H\\notes.txt");
    BrowseSource(orvalen, none);
    EXPECT_EQ(ListCount(orvalen), 0);
    EXPECT_EQ(StatusText(orvalen), L"No clips were found below \"" + none +
                                       L"\". Orvalen looks for hour folders such as 2019Y07M18D08H that hold clips "
                                       L"such as 39M00S.mp4.");

    const std::wstring some = FreshFolder(L"work-none-some");
    MakeClip(some + L"\\2019Y07M18D08H\\39M00S.mp4");
    BrowseSource(orvalen, some);
    EXPECT_EQ(ListCount(orvalen), 1);
    EXPECT_EQ(StatusText(orvalen), L"");
}

// A folder the search cannot read is never taken for an empty one: here the
// chosen folder itself has gone by the time the search opens it.
TEST(Work, AFolderTheSearchCannotReadIsNamedInTheRowAndInAMessage) {
    OrvalenProcess orvalen(FreshFolder(L"work-unread-cwd"), FreshFolder(L"work-unread-temp"));
    const std::wstring gone = FreshFolder(L"work-unread-source") + L"\\Gone";
    BrowseSource(orvalen, gone);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = orvalen.FindMessageBox()) != nullptr; }));
    const std::wstring text = MessageBoxText(box);
    EXPECT_EQ(text.rfind(L"1 folder could not be read in full", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(L"\r\n" + gone + L"\\ ("), std::wstring::npos) << Narrow(text);
    CloseMessageBox(box);
    EXPECT_EQ(StatusText(orvalen), text);
    EXPECT_EQ(ListCount(orvalen), 0);
}
