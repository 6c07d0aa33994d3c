// Both Browse buttons through the real folder dialog.
#include "MainControlIds.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

using namespace uitest;
using namespace orvalen;

namespace {

class Browse : public ::testing::Test {
protected:
    Browse() : orvalen_(FreshFolder(L"browse-cwd"), FreshFolder(L"browse-temp")) {}
    HWND Control(int id) { return orvalen_.Control(id); }
    std::vector<std::wstring> Items() { return ListItems(Control(kIdSourceFiles)); }
    OrvalenProcess orvalen_;
};

} // namespace

TEST_F(Browse, SourceBrowseCollectsFiltersAndReplacesTheClips) {
    // Wine delivers the entries of a folder sorted by name, ignoring case.
    std::wstring first = FreshFolder(L"browse-first");
    for (const wchar_t* name :
         {L"holiday.mp4", L"notes.txt", L"2019Y07M18D08H\\39M00S.mp4", L"2019Y07M18D08H\\40M00S.MP4",
          L"2019Y07M18D08H\\clip.mp4", L"2019Y07M18D09H\\00M00S.mp4", L".hidden\\2019Y07M18D10H\\00M00S.mp4"}) {
        MakeFile(first + L"\\" + name);
    }
    std::wstring second = FreshFolder(L"browse-second");
    MakeFile(second + L"\\Porch\\2020Y01M02D03H\\04M05S.mp4");

    BrowseSource(orvalen_, first);
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), first);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{first + L"\\2019Y07M18D08H\\39M00S.mp4",
                                                  first + L"\\2019Y07M18D08H\\40M00S.MP4",
                                                  first + L"\\2019Y07M18D09H\\00M00S.mp4"}));

    // A second folder replaces the items, it adds nothing to them.
    BrowseSource(orvalen_, second);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{second + L"\\Porch\\2020Y01M02D03H\\04M05S.mp4"}));

    // A cancel changes neither the field nor the list.
    ClickButton(Control(kIdButton1));
    CancelDialog(orvalen_.WaitForFolderDialog());
    orvalen_.Sync();
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), second);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{second + L"\\Porch\\2020Y01M02D03H\\04M05S.mp4"}));

    // A folder without clips shows in the field and empties the list.
    std::wstring empty = FreshFolder(L"browse-empty");
    BrowseSource(orvalen_, empty);
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), empty);
    EXPECT_TRUE(Items().empty());
}

TEST_F(Browse, ManyClipsFillTheListInOrder) {
    // 24 hour folders of 60 clips: enough to show that the list is filled
    // whole and in the order of the search, without one repaint per item.
    std::wstring root = FreshFolder(L"browse-many");
    std::vector<std::wstring> expected;
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            wchar_t tail[32];
            swprintf(tail, 32, L"\\2019Y07M18D%02dH\\%02dM00S.mp4", hour, minute);
            expected.push_back(root + tail);
            MakeFile(expected.back());
        }
    }
    BrowseSource(orvalen_, root);
    EXPECT_EQ(Items(), expected);
}

TEST_F(Browse, TargetBrowseSetsTheTargetAndACancelKeepsIt) {
    std::wstring videos = Text(Control(kIdTargetDirectory));
    ClickButton(Control(kIdButton2));
    CancelDialog(orvalen_.WaitForFolderDialog());
    orvalen_.Sync();
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), videos);

    std::wstring target = FreshFolder(L"browse-target 100%");
    ClickButton(Control(kIdButton2));
    ConfirmFolder(orvalen_.WaitForFolderDialog(), target);
    EXPECT_TRUE(WaitUntil([&] { return Text(Control(kIdTargetDirectory)) == target; }));
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), L"");
    EXPECT_TRUE(Items().empty());

    ClickButton(Control(kIdButton2));
    CancelDialog(orvalen_.WaitForFolderDialog());
    orvalen_.Sync();
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), target);
}
