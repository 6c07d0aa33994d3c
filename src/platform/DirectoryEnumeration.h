#pragma once
// The host's folder listing, as the search needs it: one pass over a
// folder's entries that tells folders from other entries and says whether
// it reached the last of them, and the identity of a folder, which ends the
// search where links to folders form a cycle.
// Windows: DirectoryEnumeration_win.cpp; POSIX (the native build and
// orvalen-merge): DirectoryEnumeration_posix.cpp.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// A folder as the file system knows it, whatever path leads to it.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend auto operator<=>(const FolderId&, const FolderId&) = default;
};

// One entry of a folder. "." and ".." are delivered like any other folder.
struct FolderEntry {
    std::u16string_view name; // the last path component only
    bool isFolder;            // also a link that leads to a folder
    bool isLink;              // a link, junction or mount point
};
using FolderEntrySink = std::function<void(const FolderEntry&)>;

// Why a listing ended before its last entry: the system call that failed and
// the system's code for the failure, GetLastError() on Windows and errno on
// POSIX. Numbers, not texts: whoever shows them words them.
struct ListingFailure {
    std::u16string_view call; // the call's name, text that lives as long as the program
    std::uint32_t code;

    friend bool operator==(const ListingFailure&, const ListingFailure&) = default;
};

// The folder a path (ending in a backslash) leads to, through any links;
// nothing when it cannot be opened. A folder that is no link lies on the
// volume of the folder that holds it: the caller passes that volume as
// knownVolume, which spares the host the slower question for it.
std::optional<FolderId> IdentifyFolder(const std::u16string& folder, std::optional<std::uint64_t> knownVolume);

// Delivers every entry of the folder (a path ending in a backslash) and
// gives no failure. Windows keeps the file system's order; the POSIX host
// orders the entries by name, since Linux file systems deliver them in no
// stable order. A folder that cannot be opened (missing, access denied, path
// too long) delivers nothing; one whose listing fails part-way (a card
// pulled, a share gone) delivers the entries before the failure. Both give
// the failure.
std::optional<ListingFailure> EnumerateFolder(const std::u16string& folder, const FolderEntrySink& sink);

} // namespace orvalen
