#pragma once
// Test set-up that needs the host's own calls: links to folders, folder
// chains longer than the host's path limit, folders that vanish during a
// search, folders without permissions, listings that fail part-way, and
// removing such trees.
#include "FindFiles.h"

#include <memory>
#include <string>

namespace orvalen {

// A link at `link` to the folder `target`: a symbolic link natively, a Linux
// symbolic link under Wine (whose own symbolic links are not real), a
// directory symbolic link on Windows. False when the host refuses one.
bool MakeFolderLink(const std::u16string& link, const std::u16string& target);

// The same for a link to the file `target`.
bool MakeFileLink(const std::u16string& link, const std::u16string& target);

// Below `base`, `depth` folders named `segment`, each inside the one before
// and each holding an empty file named `file`. Built step by step from the
// folder before, so the chain can go past the host's path limit.
void MakeFolderChain(const std::u16string& base, const std::u16string& segment, int depth, const std::u16string& file);

// The empty folder `folder` stays listed in its parent, but is gone by the
// time a search that lists it tries to open it. Natively it is removed at
// the moment the search opens `before`, a folder it searches first (root
// only: a listener that holds that open needs the right to); without that
// right it is made unreadable instead. On Windows it is marked for deletion
// and held open: such a folder is listed until its last handle closes, and
// every new open fails.
class VanishingFolder {
public:
    VanishingFolder(const std::u16string& folder, const std::u16string& before);
    VanishingFolder(const VanishingFolder&) = delete;
    VanishingFolder& operator=(const VanishingFolder&) = delete;
    ~VanishingFolder();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Takes every permission on the folder away while it lives, on the host's
// side: under Wine on the Linux folder, whose mode is what Wine obeys.
// Closed() is false on Windows itself, where that takes an ACL instead.
class ClosedFolder {
public:
    explicit ClosedFolder(const std::u16string& folder);
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;
    ~ClosedFolder();

    bool Closed() const { return closed_; }

private:
    std::u16string folder_;
    bool closed_ = false;
};

// Where a listing made to fail breaks off: before it reads anything past
// the first entry (on Windows the call that opens the listing has delivered
// ".", natively nothing is read), or instead of ending, once every entry is
// read.
enum class ListingBreak { AtFirstRead, AtEnd };

// Lists folders as EnumerateFolder does, through the host's own listing,
// except that the listing of `folder` (ending in a backslash) breaks off at
// `where`, with the failure kBrokenListing, as a card pulled out or a share
// gone does.
FolderLister ListerBreakingIn(const std::u16string& folder, ListingBreak where);

// readdir with EIO natively; FindNextFileW with ERROR_NETNAME_DELETED on
// Windows.
extern const ListingFailure kBrokenListing;

// Removes the folder and everything in it, however deep; links are removed,
// not followed.
void RemoveTree(const std::u16string& root);

} // namespace orvalen
