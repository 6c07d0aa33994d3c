#include "FindFiles.h"

#include "ClipFilter.h"
#include "DirectoryEnumeration.h"
#include "HostFolders.h"
#include "TestTree.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#ifndef _WIN32
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#endif

namespace orvalen {

void PrintTo(const UnreadFolder& folder, std::ostream* out) {
    *out << ToUtf8(folder.path) << " (" << ToUtf8(folder.call) << ", " << folder.code << ")";
}

namespace {

using Paths = std::vector<std::u16string>;
using Unread = std::vector<UnreadFolder>;

// The call that opens a folder's listing, and its code for a folder the
// process may not read.
#ifdef _WIN32
constexpr std::u16string_view kOpenCall = u"FindFirstFileExW";
constexpr std::uint32_t kAccessDenied = 5; // ERROR_ACCESS_DENIED
#else
constexpr std::u16string_view kOpenCall = u"opendir";
constexpr std::uint32_t kAccessDenied = EACCES;
#endif

Paths Found(const std::u16string& startDir, std::u16string_view mask = u"*.mp4") {
    Paths found;
    FindFiles(found, startDir, mask);
    return found;
}

SearchResult Searched(const std::u16string& startDir, const FolderLister& lister = EnumerateFolder) {
    return FindFiles(startDir, u"*.mp4", nullptr, {}, lister);
}

// The names are chosen so that every host's order by name gives the same
// list: each folder's own files, then each sub-folder's subtree in turn.
TEST(FindFiles, WorkedExampleIsCollectedThenFiltered) {
    TestTree tree;
    tree.File(u"Porch\\notes.mp4");
    tree.File(u"Porch\\2019Y07M18D08H\\58M00S.mp4");
    tree.File(u"Porch\\2019Y07M18D08H\\59M00S.mp4");
    tree.File(u"Porch\\2019Y07M18D09H\\00M00S.mp4");

    Paths found = Found(tree.Path(u"Porch"));
    EXPECT_EQ(found, tree.Paths({u"Porch\\notes.mp4", u"Porch\\2019Y07M18D08H\\58M00S.mp4",
                                 u"Porch\\2019Y07M18D08H\\59M00S.mp4", u"Porch\\2019Y07M18D09H\\00M00S.mp4"}));

    ValidateFileStructures(found);
    EXPECT_EQ(found, tree.Paths({u"Porch\\2019Y07M18D08H\\58M00S.mp4", u"Porch\\2019Y07M18D08H\\59M00S.mp4",
                                 u"Porch\\2019Y07M18D09H\\00M00S.mp4"}));
}

// Files and folders on three levels, with files both before and after the
// folders beside them by name.
void MakeNestedTree(TestTree& tree) {
    for (const char16_t* file : {u"a\\a1.mp4", u"a\\b\\b1.mp4", u"a\\b\\c\\c1.mp4", u"a\\b\\z1.mp4", u"a\\d\\d1.mp4",
                                 u"a\\z1.mp4", u"e\\e1.mp4", u"z1.mp4"})
        tree.File(file);
}

TEST(FindFiles, FilesComeBeforeTheSubtreesAtEveryLevel) {
    TestTree tree;
    MakeNestedTree(tree);
    EXPECT_EQ(Found(tree.Root()), tree.Paths({u"z1.mp4", u"a\\a1.mp4", u"a\\z1.mp4", u"a\\b\\b1.mp4", u"a\\b\\z1.mp4",
                                              u"a\\b\\c\\c1.mp4", u"a\\d\\d1.mp4", u"e\\e1.mp4"}));
}

struct FolderReport {
    std::u16string folder;
    std::size_t found;
    friend bool operator==(const FolderReport&, const FolderReport&) = default;
    friend std::ostream& operator<<(std::ostream& out, const FolderReport& report) {
        return out << std::string(report.folder.begin(), report.folder.end()) << " (" << report.found << ")";
    }
};

// The progress names every folder as it is read, with the files appended so
// far; a stop asked for at any of them ends the search there, before that
// folder is read, and says so.
TEST(FindFiles, ProgressNamesEachFolderAndAStopEndsTheSearchThere) {
    TestTree tree;
    MakeNestedTree(tree);
    const Paths all = Found(tree.Root());
    const std::vector<FolderReport> expected = {
        {tree.Root() + u"\\", 0},     {tree.Path(u"a\\"), 1},    {tree.Path(u"a\\b\\"), 3},
        {tree.Path(u"a\\b\\c\\"), 5}, {tree.Path(u"a\\d\\"), 6}, {tree.Path(u"e\\"), 7},
    };

    // Stopping at each folder in turn, and last not at all.
    for (std::size_t stopAt = 0; stopAt <= expected.size(); ++stopAt) {
        std::stop_source stop;
        std::vector<FolderReport> reports;
        const auto progress = [&](const std::u16string& folder, std::size_t found) {
            reports.push_back({folder, found});
            if (reports.size() == stopAt + 1) stop.request_stop();
        };
        Paths found{u"earlier item"};
        const bool ended = FindFiles(found, tree.Root(), u"*.mp4", progress, stop.get_token());

        const bool stopped = stopAt < expected.size();
        EXPECT_EQ(ended, !stopped) << "stop at folder " << stopAt;
        const std::size_t told = stopped ? stopAt + 1 : expected.size();
        EXPECT_EQ(reports, std::vector<FolderReport>(expected.begin(), expected.begin() + told))
            << "stop at folder " << stopAt;
        Paths kept{u"earlier item"};
        kept.insert(kept.end(), all.begin(), all.begin() + (stopped ? expected[stopAt].found : all.size()));
        EXPECT_EQ(found, kept) << "stop at folder " << stopAt;
    }
}

TEST(FindFiles, StopBeforeTheSearchFindsNothing) {
    TestTree tree;
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    std::stop_source stop;
    stop.request_stop();
    Paths found;
    EXPECT_FALSE(FindFiles(found, tree.Root(), u"*.mp4", nullptr, stop.get_token()));
    EXPECT_TRUE(found.empty());

    const SearchResult result = FindFiles(tree.Root(), u"*.mp4", nullptr, stop.get_token());
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.paths.empty());
    EXPECT_TRUE(result.unread.empty());
}

TEST(FindFiles, AddsOneBackslashWhetherOrNotTheFolderEndsInOne) {
    TestTree tree;
    tree.File(u"Cams\\2019Y07M18D08H\\39M00S.mp4");
    const Paths expected = tree.Paths({u"Cams\\2019Y07M18D08H\\39M00S.mp4"});
    EXPECT_EQ(Found(tree.Path(u"Cams")), expected);
    EXPECT_EQ(Found(tree.Path(u"Cams\\")), expected);
}

struct MaskCase {
    std::u16string_view mask;
    std::vector<std::u16string> found;
};

TEST(FindFiles, MatchesTheMaskOnFilesOnly) {
    TestTree tree;
    tree.File(u"39M00S.MP4");
    tree.File(u"a.Mp4");
    tree.File(u"b.mp3");
    tree.File(u"noext");
    tree.File(u"x.mp4.bak");
    tree.File(u"clips.mp4\\inner.mp4"); // a folder that matches the mask
    tree.Folder(u"empty.mp4");
    const MaskCase cases[] = {
        {u"*.mp4", {u"39M00S.MP4", u"a.Mp4", u"clips.mp4\\inner.mp4"}},
        {u"*.MP4", {u"39M00S.MP4", u"a.Mp4", u"clips.mp4\\inner.mp4"}},
        {u"*.*", {u"39M00S.MP4", u"a.Mp4", u"b.mp3", u"noext", u"x.mp4.bak", u"clips.mp4\\inner.mp4"}},
        {u"?.mp?", {u"a.Mp4", u"b.mp3"}},
        {u"noext", {u"noext"}},
        {u"*.avi", {}},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(Found(tree.Root(), c.mask), tree.Paths(c.found))
            << "mask " << std::string(c.mask.begin(), c.mask.end());
    }
}

TEST(FindFiles, SkipsDotFoldersButCollectsDotFiles) {
    TestTree tree;
    tree.File(u".hidden\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"2019Y07M18D08H\\._39M00S.mp4");
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"2019Y07M18D08H\\.git\\40M00S.mp4");

    Paths found = Found(tree.Root());
    EXPECT_EQ(found, tree.Paths({u"2019Y07M18D08H\\._39M00S.mp4", u"2019Y07M18D08H\\39M00S.mp4"}));
    ValidateFileStructures(found);
    EXPECT_EQ(found, tree.Paths({u"2019Y07M18D08H\\39M00S.mp4"}));
}

TEST(FindFiles, FoldersWithoutMatchingFilesAddNothing) {
    TestTree tree;
    EXPECT_TRUE(Found(tree.Root()).empty()) << "empty folder";
    tree.Folder(u"2019Y07M18D08H");
    tree.File(u"2019Y07M18D09H\\39M00S.jpg");
    tree.Folder(u"a\\b\\c");
    EXPECT_TRUE(Found(tree.Root()).empty()) << "folders only";
}

TEST(FindFiles, AppendsAndKeepsDuplicates) {
    TestTree tree;
    tree.File(u"2019Y07M18D08H\\39M00S.mp4");
    const std::u16string clip = tree.Path(u"2019Y07M18D08H\\39M00S.mp4");
    Paths found{u"earlier item"};
    FindFiles(found, tree.Root(), u"*.mp4");
    FindFiles(found, tree.Root(), u"*.mp4");
    EXPECT_EQ(found, (Paths{u"earlier item", clip, clip}));
}

TEST(FindFiles, MissingFolderAddsNothingAndRaisesNothing) {
    TestTree tree;
    Paths found{u"earlier item"};
    EXPECT_NO_THROW(FindFiles(found, tree.Path(u"missing"), u"*.mp4"));
    EXPECT_NO_THROW(FindFiles(found, tree.Path(u"missing\\deeper\\"), u"*.mp4"));
    EXPECT_NO_THROW(FindFiles(found, u"", u"*.mp4"));
    EXPECT_EQ(found, (Paths{u"earlier item"}));

    // A missing start is a folder not read, as far as the search can tell.
    const SearchResult result = Searched(tree.Path(u"missing"));
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.paths.empty());
    ASSERT_EQ(result.unread.size(), 1u);
    EXPECT_EQ(result.unread[0].path, tree.Path(u"missing\\"));
    EXPECT_EQ(result.unread[0].call, kOpenCall);
    EXPECT_TRUE(Searched(u"").unread.empty()) << "an empty text names no folder";
}

TEST(FindFiles, VanishedFolderAmongSiblingsIsUnreadAndTheOthersAreSearched) {
    TestTree tree;
    tree.File(u"a\\2019Y07M18D08H\\39M00S.mp4");
    tree.Folder(u"b");
    tree.File(u"c\\2019Y07M18D09H\\00M00S.mp4");
    // b is listed with a and c, and gone when the search, done with a, opens it.
    SearchResult result;
    {
        VanishingFolder vanishing(tree.Path(u"b"), tree.Path(u"a"));
        result = Searched(tree.Root());
    }
    EXPECT_EQ(result.paths, tree.Paths({u"a\\2019Y07M18D08H\\39M00S.mp4", u"c\\2019Y07M18D09H\\00M00S.mp4"}));
    ASSERT_EQ(result.unread.size(), 1u);
    EXPECT_EQ(result.unread[0].path, tree.Path(u"b\\"));
    EXPECT_EQ(result.unread[0].call, kOpenCall);
    EXPECT_NE(result.unread[0].code, 0u);
}

// A listing that breaks off keeps what it delivered: before its first
// entry, nothing of the folder is searched; at its end, all of it is, its
// sub-folders too. Either way the folder is named and its siblings are
// searched.
TEST(FindFiles, ListingThatBreaksOffIsUnreadAndWhatItListedIsSearched) {
    TestTree tree;
    tree.File(u"a\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"b\\40M00S.mp4");
    tree.File(u"b\\41M00S.mp4");
    tree.File(u"b\\2019Y07M18D09H\\00M00S.mp4");
    tree.File(u"c\\2019Y07M18D10H\\00M00S.mp4");
    const struct {
        ListingBreak where;
        const char* name;
        Paths found;
    } cases[] = {
        {ListingBreak::AtFirstRead,
         "at the first read",
         {u"a\\2019Y07M18D08H\\39M00S.mp4", u"c\\2019Y07M18D10H\\00M00S.mp4"}},
        {ListingBreak::AtEnd,
         "at the end",
         {u"a\\2019Y07M18D08H\\39M00S.mp4", u"b\\40M00S.mp4", u"b\\41M00S.mp4", u"b\\2019Y07M18D09H\\00M00S.mp4",
          u"c\\2019Y07M18D10H\\00M00S.mp4"}},
    };
    const std::u16string broken = tree.Path(u"b\\");
    for (const auto& c : cases) {
        const SearchResult result = Searched(tree.Root(), ListerBreakingIn(broken, c.where));
        EXPECT_TRUE(result.finished) << c.name;
        EXPECT_EQ(result.paths, tree.Paths(c.found)) << c.name;
        EXPECT_EQ(result.unread, (Unread{{broken, std::u16string(kBrokenListing.call), kBrokenListing.code}}))
            << c.name;
    }
}

#ifndef _WIN32
// Root opens every folder, whatever its permissions. A child process that
// gives up the capabilities that override them reads folders by their
// permissions like anybody else; it reports through its exit code whether
// the search found `paths` and named `unread`, and on stderr what it found
// when not.
bool SearchWithoutAccessOverride(const std::u16string& root, const Paths& paths, const Unread& unread) {
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) ::_exit(2);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(2);
        const SearchResult result = Searched(root);
        if (result.paths == paths && result.unread == unread) ::_exit(0);
        for (const std::u16string& path : result.paths)
            std::cerr << "found " << ToUtf8(path) << '\n';
        for (const UnreadFolder& folder : result.unread)
            std::cerr << "unread " << testing::PrintToString(folder) << '\n';
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the search crashed";
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not give up the access override";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(FindFiles, UnreadableFolderAmongSiblingsIsUnreadAndTheOthersAreSearched) {
    TestTree tree;
    tree.File(u"a\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"b\\2019Y07M18D08H\\40M00S.mp4");
    tree.File(u"c\\2019Y07M18D09H\\00M00S.mp4");
    const Paths paths = tree.Paths({u"a\\2019Y07M18D08H\\39M00S.mp4", u"c\\2019Y07M18D09H\\00M00S.mp4"});
    const std::u16string closed = tree.Path(u"b\\");
    const Unread unread{{closed, std::u16string(kOpenCall), kAccessDenied}};

    ClosedFolder closing(closed);
    if (!closing.Closed()) GTEST_SKIP() << "this test cannot take a folder's permissions away on this host";
    if (!EnumerateFolder(closed, [](const FolderEntry&) {})) {
#ifndef _WIN32
        EXPECT_TRUE(SearchWithoutAccessOverride(tree.Root(), paths, unread));
        return;
#else
        // Wine opens folders in its server, which runs as root too.
        GTEST_SKIP() << "this process reads every folder (root under Wine)";
#endif
    }
    const SearchResult result = Searched(tree.Root());
    EXPECT_EQ(result.paths, paths);
    EXPECT_EQ(result.unread, unread);
}

TEST(FindFiles, FolderPastThePathLimitIsUnread) {
    // Past MAX_PATH on Windows, past PATH_MAX (4096 bytes) on Linux and
    // under Wine, which passes its paths to Linux.
    constexpr int kDepth = 40;
    const std::u16string segment(120, u's');
    TestTree tree;
    tree.Folder(u"a");
    MakeFolderChain(tree.Path(u"a"), segment, kDepth, u"c.mp4");
    tree.File(u"b\\after.mp4");

    const SearchResult result = Searched(tree.Root());
    const Paths& found = result.paths;
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.back(), tree.Path(u"b\\after.mp4")) << "the sibling after the chain is searched";
    const std::size_t reached = found.size() - 1;
    EXPECT_LT(reached, std::size_t(kDepth)) << "the chain was expected to pass the host's limit";
    // Every path that was listed is whole: nothing shortened on the way.
    std::u16string folder = tree.Path(u"a");
    for (std::size_t level = 0; level < reached; ++level) {
        folder += u'\\' + segment;
        EXPECT_EQ(found[level], folder + u"\\c.mp4") << "level " << level + 1;
    }
    // The first folder past the limit is named, and nothing below it.
    ASSERT_EQ(result.unread.size(), 1u);
    EXPECT_EQ(result.unread[0].path, folder + u'\\' + segment + u'\\');
    EXPECT_EQ(result.unread[0].call, kOpenCall);
}

TEST(FindFiles, LinkCycleEndsWithEveryClipOnce) {
    TestTree tree;
    tree.File(u"a\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"b\\2019Y07M18D09H\\00M00S.mp4");
    // Each link leads to the parent of the other.
    if (!MakeFolderLink(tree.Path(u"a\\to_b"), tree.Path(u"b")) ||
        !MakeFolderLink(tree.Path(u"b\\to_a"), tree.Path(u"a"))) {
        GTEST_SKIP() << "the host makes no folder links";
    }
    // a\to_b is reached before b, so b's clip is listed under the link's
    // path; b itself, and a again through b\to_a, are not searched twice.
    EXPECT_EQ(Found(tree.Root()),
              tree.Paths({u"a\\2019Y07M18D08H\\39M00S.mp4", u"a\\to_b\\2019Y07M18D09H\\00M00S.mp4"}));
}

TEST(FindFiles, LinkToAFolderSearchedBeforeIsNotSearchedAgain) {
    TestTree tree;
    tree.File(u"a\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"b\\2019Y07M18D09H\\00M00S.mp4");
    // z_to_a comes after a, the folder it leads to; b_to_b leads to the
    // folder that holds it, after that folder's other sub-folders.
    if (!MakeFolderLink(tree.Path(u"z_to_a"), tree.Path(u"a")) ||
        !MakeFolderLink(tree.Path(u"b\\to_b"), tree.Path(u"b"))) {
        GTEST_SKIP() << "the host makes no folder links";
    }
    tree.File(u"c\\2019Y07M18D10H\\00M00S.mp4");
    EXPECT_EQ(Found(tree.Root()), tree.Paths({u"a\\2019Y07M18D08H\\39M00S.mp4", u"b\\2019Y07M18D09H\\00M00S.mp4",
                                              u"c\\2019Y07M18D10H\\00M00S.mp4"}));
}

TEST(FindFiles, LinkToItsOwnFolderEnds) {
    TestTree tree;
    tree.File(u"Porch\\2019Y07M18D08H\\39M00S.mp4");
    if (!MakeFolderLink(tree.Path(u"Porch\\2019Y07M18D08H\\again"), tree.Path(u"Porch"))) {
        GTEST_SKIP() << "the host makes no folder links";
    }
    EXPECT_EQ(Found(tree.Path(u"Porch")), tree.Paths({u"Porch\\2019Y07M18D08H\\39M00S.mp4"}));
}

} // namespace
} // namespace orvalen
