// Windows only: file attributes, drive roots, the two ways of listing a
// folder and a listing that fails part-way.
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

TEST(FindFilesWin, EmptyDriveRootIsReadInFull) {
    TestTree tree;
    MappedDrive drive(tree.Root());
    if (!drive.Root()) GTEST_SKIP() << "no drive letter could be mapped to a test folder (Wine only)";
    const SearchResult result = FindFiles(*drive.Root(), u"*.mp4", nullptr, {});
    EXPECT_TRUE(result.paths.empty());
    EXPECT_TRUE(result.unread.empty());
}

using Listing = std::vector<std::tuple<std::u16string, bool, bool>>;

FolderEntrySink AppendTo(Listing& entries) {
    return [&entries](const FolderEntry& entry) {
        entries.emplace_back(std::u16string(entry.name), entry.isFolder, entry.isLink);
    };
}

Listing ListWith(FindCall call, const std::u16string& folder) {
    Listing entries;
    EnumerateFolderWith(call, folder, AppendTo(entries));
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

TEST(FindFilesWin, MissingFolderNamesTheCallThatOpensTheListing) {
    TestTree tree;
    const auto ignore = [](const FolderEntry&) {};
    EXPECT_EQ(EnumerateFolderWith(FindCall::Basic, tree.Path(u"missing\\"), ignore),
              (ListingFailure{u"FindFirstFileExW", ERROR_PATH_NOT_FOUND}));
    EXPECT_EQ(EnumerateFolderWith(FindCall::Plain, tree.Path(u"missing\\"), ignore),
              (ListingFailure{u"FindFirstFileW", ERROR_PATH_NOT_FOUND}));
}

// Each entry up to the failure is delivered, whichever FindNextFileW fails,
// and the failure is told apart from the end of the listing.
TEST(FindFilesWin, ListingThatFailsPartWayDeliversTheEntriesBeforeIt) {
    TestTree tree;
    tree.File(u"a.mp4");
    tree.File(u"b.mp4");
    tree.Folder(u"c");
    tree.File(u"d.mp4");
    const std::u16string folder = tree.Root() + u'\\';
    for (const FindCall call : {FindCall::Basic, FindCall::Plain}) {
        const Listing all = ListWith(call, folder);
        ASSERT_EQ(all.size(), 6u) << "four entries, \".\" and \"..\"";
        for (std::size_t succeeding = 0; succeeding < all.size(); ++succeeding) {
            std::size_t calls = 0;
            const auto failing = [&](HANDLE find, WIN32_FIND_DATAW* data) {
                if (calls++ < succeeding) return ::FindNextFileW(find, data);
                ::SetLastError(ERROR_NETNAME_DELETED);
                return FALSE;
            };
            Listing delivered;
            const std::optional<ListingFailure> failure =
                EnumerateFolderWith(call, folder, AppendTo(delivered), failing);
            EXPECT_EQ(delivered, Listing(all.begin(), all.begin() + succeeding + 1)) << succeeding;
            EXPECT_EQ(failure, (ListingFailure{u"FindNextFileW", ERROR_NETNAME_DELETED})) << succeeding;
        }
    }
}

} // namespace
} // namespace orvalen
