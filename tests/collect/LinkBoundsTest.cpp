#include "LinkBounds.h"

#include "DirectoryEnumeration.h"
#include "FindFiles.h"
#include "HostFolders.h"
#include "TestTree.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include "DirectoryEnumeration_posix.h"

#include <dirent.h>
#endif

namespace orvalen {
namespace {

using Paths = std::vector<std::u16string>;

struct WithinCase {
    std::u16string_view path;
    std::u16string_view folder;
    bool within;
};

TEST(PathWithin, ComparesWholeComponents) {
    const WithinCase cases[] = {
        {u"C:\\cams\\Porch\\a.mp4", u"C:\\cams", true},
        {u"C:\\cams", u"C:\\cams", true},
        {u"C:\\cams\\", u"C:\\cams", true},
        {u"C:\\cams-old\\a.mp4", u"C:\\cams", false}, // a sibling whose name begins with the folder's
        {u"C:\\cam", u"C:\\cams", false},
        {u"C:\\", u"C:\\cams", false},
        {u"D:\\cams\\a.mp4", u"C:\\cams", false},
        {u"C:\\a.mp4", u"C:\\", true}, // a drive's root ends in its separator
        {u"\\tmp\\a.mp4", u"\\", true},
        {u"\\\\server\\share\\cams\\a.mp4", u"\\\\server\\share\\cams", true},
        {u"\\\\server\\share\\camsx", u"\\\\server\\share\\cams", false},
        {u"", u"C:\\cams", false},
        {u"C:\\cams", u"", false}, // no folder holds nothing
    };
    for (const WithinCase& c : cases) {
        EXPECT_EQ(PathWithin(c.path, c.folder), c.within)
            << ToUtf8(std::u16string(c.path)) << " in " << ToUtf8(std::u16string(c.folder));
    }
}

// A link made below the folder searched: where it is, where it leads (both
// relative to the test's tree) and whether that lies inside the folder.
struct LinkCase {
    std::u16string_view link;
    std::u16string_view target;
    bool inside;
};

// The searched folder is "src"; "archive" and "src-old" lie beside it, and
// "src\.store", a dot folder that the search never enters by itself, is
// reached only through its link.
constexpr LinkCase kFolderLinks[] = {
    {u"src\\Porch\\2019Y07M18D09H", u"archive\\2019Y07M18D07H", false},
    {u"src\\Porch\\2019Y07M18D10H", u"src-old\\2019Y07M18D06H", false},
    {u"src\\Gate", u"src\\.store", true},
};

void MakeFolderTree(const TestTree& tree) {
    tree.File(u"src\\Porch\\2019Y07M18D08H\\39M00S.mp4");
    tree.File(u"src\\.store\\2019Y07M18D05H\\00M00S.mp4");
    tree.File(u"archive\\2019Y07M18D07H\\00M00S.mp4");
    tree.File(u"src-old\\2019Y07M18D06H\\00M00S.mp4");
}

SearchResult SearchedWithin(const std::u16string& folder) {
    const LinkBounds bounds(folder);
    return FindFiles(folder, u"*.mp4", nullptr, {}, EnumerateFolder,
                     [&bounds](const std::u16string& link) { return bounds.LeadsInside(link); });
}

TEST(LinkBounds, FolderLinksOutAreNotSearchedAndThoseInsideAre) {
    TestTree tree;
    MakeFolderTree(tree);
    for (const LinkCase& c : kFolderLinks) {
        if (!MakeFolderLink(tree.Path(c.link), tree.Path(c.target))) GTEST_SKIP() << "the host makes no folder links";
    }
    // The same folder searched by its own path and through a link to it:
    // the folder's own place is what the links are measured against.
    ASSERT_TRUE(MakeFolderLink(tree.Path(u"to-src"), tree.Path(u"src")));
    for (const std::u16string_view start : {u"src", u"to-src"}) {
        SCOPED_TRACE(ToUtf8(std::u16string(start)));
        const std::u16string folder = tree.Path(start);
        Paths out;
        for (const LinkCase& c : kFolderLinks) {
            if (!c.inside) out.push_back(folder + std::u16string(c.link.substr(3)));
        }
        const SearchResult result = SearchedWithin(folder);
        EXPECT_EQ(result.paths, (Paths{folder + u"\\Gate\\2019Y07M18D05H\\00M00S.mp4",
                                       folder + u"\\Porch\\2019Y07M18D08H\\39M00S.mp4"}));
        EXPECT_EQ(result.foldersLeftOut, out);
        EXPECT_TRUE(result.filesLeftOut.empty());
        EXPECT_TRUE(result.unread.empty());
    }
    // Without a judge every link is followed, as the window's search does.
    const SearchResult all = FindFiles(tree.Path(u"src"), u"*.mp4", nullptr, {});
    EXPECT_EQ(all.paths,
              tree.Paths({u"src\\Gate\\2019Y07M18D05H\\00M00S.mp4", u"src\\Porch\\2019Y07M18D08H\\39M00S.mp4",
                          u"src\\Porch\\2019Y07M18D09H\\00M00S.mp4", u"src\\Porch\\2019Y07M18D10H\\00M00S.mp4"}));
    EXPECT_TRUE(all.foldersLeftOut.empty());
}

// Links to clips, in one camera's hour folder.
constexpr LinkCase kFileLinks[] = {
    {u"src\\Porch\\2019Y07M18D08H\\40M00S.mp4", u"archive\\2019Y07M18D07H\\00M00S.mp4", false},
    {u"src\\Porch\\2019Y07M18D08H\\41M00S.mp4", u"src\\Porch\\2019Y07M18D08H\\39M00S.mp4", true},
    {u"src\\Porch\\2019Y07M18D08H\\42M00S.mp4", u"src-old\\2019Y07M18D06H\\00M00S.mp4", false},
    // Leads nowhere: whoever opens it finds it missing.
    {u"src\\Porch\\2019Y07M18D08H\\43M00S.mp4", u"archive\\no such clip.mp4", true},
};

// Whether the host's listing tells a link to a file from a file: Wine's
// shows a Linux link to a file as a plain file (to a folder it marks it).
bool ListedAsLink(const std::u16string& folder, std::u16string_view name) {
    bool link = false;
    EnumerateFolder(folder + u'\\', [&](const FolderEntry& entry) {
        if (entry.name == name) link = entry.isLink;
    });
    return link;
}

TEST(LinkBounds, FileLinksOutAreFoundAndNamedAndThoseInsideKept) {
    TestTree tree;
    MakeFolderTree(tree);
    for (const LinkCase& c : kFileLinks) {
        if (!MakeFileLink(tree.Path(c.link), tree.Path(c.target))) GTEST_SKIP() << "the host makes no file links";
    }
    if (!ListedAsLink(tree.Path(u"src\\Porch\\2019Y07M18D08H"), u"40M00S.mp4"))
        GTEST_SKIP() << "this host lists a link to a file as a plain file (Wine)";
    const SearchResult result = SearchedWithin(tree.Path(u"src"));
    Paths found = tree.Paths({u"src\\Porch\\2019Y07M18D08H\\39M00S.mp4"});
    Paths out;
    for (const LinkCase& c : kFileLinks) {
        found.push_back(tree.Path(c.link));
        if (!c.inside) out.push_back(tree.Path(c.link));
    }
    EXPECT_EQ(result.paths, found);
    EXPECT_EQ(result.filesLeftOut, out);
    EXPECT_TRUE(result.foldersLeftOut.empty());
}

TEST(LinkBounds, NoLinkIsKeptWhenTheFolderCannotBeResolved) {
    TestTree tree;
    tree.File(u"src\\Porch\\2019Y07M18D08H\\39M00S.mp4");
    const LinkBounds bounds(tree.Path(u"no such folder"));
    EXPECT_FALSE(bounds.LeadsInside(tree.Path(u"src\\Porch")));
    EXPECT_TRUE(LinkBounds(tree.Path(u"src")).LeadsInside(tree.Path(u"src\\Porch")));
}

#ifndef _WIN32
// Some file systems list every entry's kind as unknown; a link must still
// read as one, or no judge would be asked about it.
TEST(LinkBounds, ALinkListedWithoutItsKindIsALink) {
    TestTree tree;
    tree.File(u"src\\a.mp4");
    tree.Folder(u"src\\folder");
    ASSERT_TRUE(MakeFileLink(tree.Path(u"src\\file-link.mp4"), tree.Path(u"src\\a.mp4")));
    ASSERT_TRUE(MakeFolderLink(tree.Path(u"src\\folder-link"), tree.Path(u"src\\folder")));
    const ReadEntry unknownKinds = [](DIR* dir) {
        dirent* entry = ::readdir(dir);
        if (entry) entry->d_type = DT_UNKNOWN;
        return entry;
    };
    struct Seen {
        std::u16string name;
        bool isFolder;
        bool isLink;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    EXPECT_FALSE(EnumerateFolderWith(unknownKinds, tree.Path(u"src\\"), [&](const FolderEntry& entry) {
        if (entry.name.front() != u'.') seen.push_back({std::u16string(entry.name), entry.isFolder, entry.isLink});
    }));
    EXPECT_TRUE((seen == std::vector<Seen>{{u"a.mp4", false, false},
                                           {u"file-link.mp4", false, true},
                                           {u"folder", true, false},
                                           {u"folder-link", true, true}}));
}
#endif

} // namespace
} // namespace orvalen
