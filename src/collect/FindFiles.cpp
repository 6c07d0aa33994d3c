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

// A folder still to search, with the volume of the folder that holds it
// when it is on the same one.
struct PendingFolder {
    std::u16string path;
    std::optional<std::uint64_t> volume;
};

} // namespace

void FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask) {
    // An empty folder text names no folder; with a backslash added it would
    // name the root of the current drive.
    if (StartDir.empty()) return;

    // The folders still to search, the next one last: a folder's sub-folders
    // go on in reverse, so the first of them is searched next and the
    // order is depth-first pre-order, as a recursive walk gives it, without
    // a call depth that grows with the depth of the tree.
    std::vector<PendingFolder> pending{{StartDir, std::nullopt}};
    std::vector<PendingFolder> DirList;
    std::set<FolderId> searched;
    while (!pending.empty()) {
        PendingFolder next = std::move(pending.back());
        pending.pop_back();
        std::u16string& folder = next.path;
        // The root of a drive (D:\) already ends in a backslash.
        if (folder.back() != u'\\') folder += u'\\';

        // Links to folders are searched like folders, but a folder reached a
        // second time, through whatever path, is not searched again.
        const std::optional<FolderId> id = IdentifyFolder(folder, next.volume);
        if (id && !searched.insert(*id).second) continue;
        const std::optional<std::uint64_t> volume = id ? std::optional(id->volume) : std::nullopt;

        // One pass yields both the matching files, in delivery order, and
        // the sub-folders; a folder whose name matches the mask is searched,
        // not listed.
        DirList.clear();
        EnumerateFolder(folder, [&](const FolderEntry& entry) {
            if (entry.isFolder) {
                // Skips "." and "..", and every folder whose name begins with a dot.
                if (entry.name.empty() || entry.name.front() == u'.') return;
                // A link may lead to another volume.
                DirList.push_back({Joined(folder, entry.name), entry.isLink ? std::nullopt : volume});
            } else if (MatchesWildcard(entry.name, FileMask)) {
                FilesList.push_back(Joined(folder, entry.name));
            }
        });
        pending.insert(pending.end(), std::make_move_iterator(DirList.rbegin()),
                       std::make_move_iterator(DirList.rend()));
    }
}

} // namespace orvalen
