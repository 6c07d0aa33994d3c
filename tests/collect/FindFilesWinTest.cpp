// Windows only: file attributes, drive roots and the two ways of listing a
// folder.
#include "FindFiles.h"

#include "ClipFilter.h"
#include "DirectoryEnumeration_win.h"
#include "DriveMapping_win.h"
#include "TestTree.h"
#include "WideText_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace orvalen {
namespace {

using Paths = std::vector<std::u16string>;

void SetAttributes(const std::u16string& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(AsWide(path), attributes));
    ASSERT_EQ(::GetFileAttributesW(AsWide(path)) & attributes, attributes) << "the attributes did not hold";
}

TEST(FindFilesWin, HiddenAndSystemFilesAndFoldersAreSearched) {
    TestTree tree;
    tree.File(u"2019Y07M18D08H\\38M00S.mp4");
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"2019Y07M18D08H\\40M00S.mp4");
    tree.File(u"2019Y07M18D09H\\00M00S.mp4");
    tree.File(u"2019Y07M18D10H\\00M00S.mp4");
    SetAttributes(tree.Path(u"2019Y07M18D08H\\38M00S.mp4"), FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(tree.Path(u"2019Y07M18D08H\\39M00S.mp4"), FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(tree.Path(u"2019Y07M18D08H\\40M00S.mp4"),
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    SetAttributes(tree.Path(u"2019Y07M18D09H"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(tree.Path(u"2019Y07M18D10H"),
                  FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    Paths found;
    FindFiles(found, tree.Root(), u"*.mp4");
    const Paths expected =
        tree.Paths({u"2019Y07M18D08H\\38M00S.mp4", u"2019Y07M18D08H\\39M00S.mp4", u"2019Y07M18D08H\\40M00S.mp4",
                    u"2019Y07M18D09H\\00M00S.mp4", u"2019Y07M18D10H\\00M00S.mp4"});
    EXPECT_EQ(found, expected);
    ::SetFileAttributesW(AsWide(tree.Path(u"2019Y07M18D08H\\40M00S.mp4")), FILE_ATTRIBUTE_NORMAL);
}

TEST(FindFilesWin, DriveRootGetsNoSecondBackslash) {
    TestTree tree;
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"Cams\\2019Y07M18D09H\\00M00S.mp4");
    MappedDrive drive(tree.Root());
    if (!drive.Root()) GTEST_SKIP() << "no drive letter could be mapped to a test folder (Wine only)";
    const std::u16string root = *drive.Root(); // such as Q:\   

    Paths found;
    FindFiles(found, root, u"*.mp4");
    EXPECT_EQ(found, (Paths{root + u"2019Y07M18D08H\\39M00S.mp4", root + u"Cams\\2019Y07M18D09H\\00M00S.mp4"}));
    ValidateFileStructures(found);
    EXPECT_EQ(found.size(), 2u);

    Paths fromCams;
    FindFiles(fromCams, root + u"Cams", u"*.mp4");
    EXPECT_EQ(fromCams, (Paths{root + u"Cams\\2019Y07M18D09H\\00M00S.mp4"}));
}

using Listing = std::vector<std::tuple<std::u16string, bool, bool>>;

Listing ListWith(FindCall call, const std::u16string& folder) {
    Listing entries;
    EnumerateFolderWith(call, folder, [&](const FolderEntry& entry) {
        entries.emplace_back(std::u16string(entry.name), entry.isFolder, entry.isLink);
    });
    return entries;
}

TEST(FindFilesWin, BasicAndPlainListingsAgree) {
    TestTree tree;
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"A Long Name With Spaces.mp4");
    tree.File(u"clips.mp4\\inner.mp4");
    tree.File(u"noext");
    tree.File(u".dot.mp4");
    tree.Folder(u".dotfolder");
    SetAttributes(tree.Path(u"noext"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    const std::u16string folder = tree.Root() + u'\\';
    const Listing basic = ListWith(FindCall::Basic, folder);
    EXPECT_EQ(basic, ListWith(FindCall::Plain, folder));
    EXPECT_EQ(basic.size(), 8u) << "six entries, \".\" and \"..\"";
    EXPECT_TRUE(ListWith(FindCall::Basic, tree.Path(u"missing\\")).empty());
    EXPECT_TRUE(ListWith(FindCall::Plain, tree.Path(u"missing\\")).empty());
}

} // namespace
} // namespace orvalen
