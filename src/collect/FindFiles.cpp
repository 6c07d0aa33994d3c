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

// A folder still to search; the volume of the folder that holds it, when
// known and when this one is no link and so lies on the same volume.
struct PendingFolder {
    std::u16string path;
    bool isLink = false;
    std::optional<std::uint64_t> parentVolume;
};

// The folders one search has entered, so that none is entered twice, also
// where links form a cycle. Folders are told apart by volume and file id,
// which costs a system call per folder (under Wine a round trip to its
// server, a fifth of the whole search). Without links a folder tree is a
// tree and reaches no folder twice, so the ids are asked for only from the
// first link on: then the folders entered before it are identified too.
class EnteredFolders {
public:
    // False when the folder was entered before. Gives the folder's volume,
    // when known, for its sub-folders.
    bool Enter(const PendingFolder& folder, std::optional<std::uint64_t>& volume) {
        volume.reset();
        if (!identifying_) {
            if (!folder.isLink) {
                before_.push_back(folder.path);
                return true;
            }
            IdentifyTheFoldersBefore();
        }
        const std::optional<FolderId> id = IdentifyFolder(folder.path, folder.parentVolume);
        if (!id) return true;
        volume = id->volume;
        return ids_.insert(*id).second;
    }

private:
    // None of them was reached through a link, so all lie on the volume of
    // the first, the folder the search started in.
    void IdentifyTheFoldersBefore() {
        identifying_ = true;
        std::optional<std::uint64_t> volume;
        for (const std::u16string& path : before_) {
            if (const std::optional<FolderId> id = IdentifyFolder(path, volume)) {
                volume = id->volume;
                ids_.insert(*id);
            }
        }
        before_ = {};
    }

    bool identifying_ = false;
    std::vector<std::u16string> before_;
    std::set<FolderId> ids_;
};

// The links a judge left out, when one was given.
struct LinksLeftOut {
    const LinkJudge* keep = nullptr;
    std::vector<std::u16string>* files = nullptr;
    std::vector<std::u16string>* folders = nullptr;

    bool Keep(const std::u16string& link, std::vector<std::u16string>* leftOut) const {
        if (keep == nullptr || !*keep || (*keep)(link)) return true;
        leftOut->push_back(link);
        return false;
    }
};

// The search itself, appending to the caller's lists so that each form of
// it keeps what it needs without copying.
bool Search(std::vector<std::u16string>& FilesList, std::vector<UnreadFolder>& unread, const std::u16string& StartDir,
            std::u16string_view FileMask, const SearchProgress& progress, std::stop_token stop,
            const FolderLister& lister, const LinksLeftOut& links) {
    // An empty folder text names no folder; with a backslash added it would
    // name the root of the current drive.
    if (StartDir.empty()) return !stop.stop_requested();
    const std::size_t before = FilesList.size();

    // The folders still to search, the next one last: a folder's sub-folders
    // go on in reverse, so the first of them is searched next and the
    // order is depth-first pre-order, as a recursive walk gives it, without
    // a call depth that grows with the depth of the tree.
    std::vector<PendingFolder> pending{{StartDir, false, std::nullopt}};
    std::vector<PendingFolder> DirList;
    EnteredFolders entered;
    while (!pending.empty()) {
        PendingFolder next = std::move(pending.back());
        pending.pop_back();
        std::u16string& folder = next.path;
        // The root of a drive (D:\) already ends in a backslash.
        if (folder.back() != u'\\') folder += u'\\';

        // Links to folders are searched like folders, but a folder reached a
        // second time, through whatever path, is not searched again.
        std::optional<std::uint64_t> volume;
        if (!entered.Enter(next, volume)) continue;

        // Told first, so that a stop asked for by the one told takes
        // effect before this folder is read.
        if (progress) progress(folder, FilesList.size() - before);
        if (stop.stop_requested()) return false;

        // One pass yields both the matching files, in delivery order, and
        // the sub-folders; a folder whose name matches the mask is searched,
        // not listed.
        DirList.clear();
        const std::optional<ListingFailure> failure = lister(folder, [&](const FolderEntry& entry) {
            if (entry.isFolder) {
                // Skips "." and "..", and every folder whose name begins with a dot.
                if (entry.name.empty() || entry.name.front() == u'.') return;
                std::u16string path = Joined(folder, entry.name);
                if (entry.isLink && !links.Keep(path, links.folders)) return;
                // A link may lead to another volume.
                DirList.push_back({std::move(path), entry.isLink, entry.isLink ? std::nullopt : volume});
            } else if (MatchesWildcard(entry.name, FileMask)) {
                FilesList.push_back(Joined(folder, entry.name));
                if (entry.isLink) links.Keep(FilesList.back(), links.files);
            }
        });
        // What was listed before a failure is searched all the same: a
        // folder that fails part-way may still hold most of a day.
        if (failure) unread.push_back({folder, std::u16string(failure->call), failure->code});
        pending.insert(pending.end(), std::make_move_iterator(DirList.rbegin()),
                       std::make_move_iterator(DirList.rend()));
    }
    return true;
}

} // namespace

SearchResult FindFiles(const std::u16string& StartDir, std::u16string_view FileMask, const SearchProgress& progress,
                       std::stop_token stop, const FolderLister& lister, const LinkJudge& keepLink) {
    SearchResult result;
    const LinksLeftOut links{&keepLink, &result.filesLeftOut, &result.foldersLeftOut};
    result.finished = Search(result.paths, result.unread, StartDir, FileMask, progress, stop, lister, links);
    return result;
}

bool FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask,
               const SearchProgress& progress, std::stop_token stop) {
    std::vector<UnreadFolder> unread;
    const LinksLeftOut links;
    return Search(FilesList, unread, StartDir, FileMask, progress, stop, EnumerateFolder, links);
}

void FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask) {
    FindFiles(FilesList, StartDir, FileMask, nullptr, {});
}

} // namespace orvalen
