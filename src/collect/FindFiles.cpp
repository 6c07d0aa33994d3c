#include "FindFiles.h"

#include "DirectoryEnumeration.h"
#include "WildcardMatch.h"

#include <iterator>
#include <set>

namespace orvalen {
namespace {

std::u16string Joined(const std::u16string& folder, std::u16string_view name) {
    std::u16string path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    return path;
}

} // namespace

void FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask) {
    // An empty folder text names no folder; with a backslash added it would
    // name the root of the current drive.
    if (StartDir.empty()) return;

    // The folders still to search, the next one last: a folder's sub-folders
    // go on in reverse, so the first of them is searched next and the
    // order is depth-first pre-order, as a recursive walk gives it, without
    // a call depth that grows with the depth of the tree.
    std::vector<std::u16string> pending{StartDir};
    std::vector<std::u16string> DirList;
    std::set<FolderId> searched;
    while (!pending.empty()) {
        std::u16string folder = std::move(pending.back());
        pending.pop_back();
        // The root of a drive (D:\) already ends in a backslash.
        if (folder.back() != u'\\') folder += u'\\';

        // Links to folders are searched like folders, but a folder reached a
        // second time, through whatever path, is not searched again.
        if (const std::optional<FolderId> id = IdentifyFolder(folder)) {
            if (!searched.insert(*id).second) continue;
        }

        // One pass yields both the matching files, in delivery order, and
        // the sub-folders; a folder whose name matches the mask is searched,
        // not listed.
        DirList.clear();
        EnumerateFolder(folder, [&](std::u16string_view name, bool isFolder) {
            if (isFolder) {
                // Skips "." and "..", and every folder whose name begins with a dot.
                if (!name.empty() && name.front() != u'.') DirList.push_back(Joined(folder, name));
            } else if (MatchesWildcard(name, FileMask)) {
                FilesList.push_back(Joined(folder, name));
            }
        });
        pending.insert(pending.end(), std::make_move_iterator(DirList.rbegin()),
                       std::make_move_iterator(DirList.rend()));
    }
}

} // namespace orvalen
