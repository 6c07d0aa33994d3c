#pragma once
// The recursive search for the clips below a chosen folder.
#include "DirectoryEnumeration.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// A folder, the chosen one or one below it, that the search could not read
// to its end: none of its entries when it could not be opened, those before
// the failure when its listing failed part-way. Whatever the search could
// list in it and below it was still searched.
struct UnreadFolder {
    std::u16string path; // as the search names folders: ending in a backslash
    std::u16string call; // the system call that failed, such as "FindNextFileW"
    std::uint32_t code;  // the system's code for the failure, as ListingFailure has it

    friend bool operator==(const UnreadFolder&, const UnreadFolder&) = default;
};

// Told, before each folder is searched, its path (ending in a backslash) and
// how many files have been found so far. Called on the searching thread
// once per folder; the caller decides how often to pass it on to a window.
using SearchProgress = std::function<void(const std::u16string& folder, std::size_t found)>;

// Lists one folder as EnumerateFolder does, which the search uses unless it
// is given another (a test's, which fails where the test wants).
using FolderLister = std::function<std::optional<ListingFailure>(const std::u16string& folder, const FolderEntrySink&)>;

// Asked of each link the search meets, a folder or a matching file (its
// path, as the search names its entries): false leaves it out. None, the
// default, follows every link.
using LinkJudge = std::function<bool(const std::u16string& link)>;

struct SearchResult {
    std::vector<std::u16string> paths;
    std::vector<UnreadFolder> unread; // in the order the search came to them
    // The links the judge left out, in the order the search came to them:
    // files, which stay among `paths` for the caller to name with the
    // others, and folders (without a trailing backslash), not searched.
    std::vector<std::u16string> filesLeftOut;
    std::vector<std::u16string> foldersLeftOut;
    bool finished = false; // false when the search was stopped
};

// Finds every file that matches FileMask (whole name, any letter case) in
// StartDir and in every folder below it: a folder's own files first, in the
// order the file system delivers them, then the whole subtree of each
// sub-folder in turn. Folders whose names begin with "." are not searched.
// A path is the folder's path, one backslash and the entry's name. Nothing
// is sorted and nothing is raised. A folder that cannot be read to its end,
// StartDir too, is named in `unread` and the search goes on past it. Each
// folder is searched once at most, so links that form a cycle end the
// descent.
//
// `progress`, when given, is told about each folder before it is read; a
// stop is seen right after that, before the folder is read. A stopped search
// gives what it found up to there and `finished` false, and the caller
// throws that away to keep the list it had.
//
// `keepLink`, when given, judges every folder that is a link and every
// matching file that is one, before the search takes it.
SearchResult FindFiles(const std::u16string& StartDir, std::u16string_view FileMask, const SearchProgress& progress,
                       std::stop_token stop, const FolderLister& lister = EnumerateFolder,
                       const LinkJudge& keepLink = {});

// The same search for callers that keep only the paths: appends them to
// FilesList, and gives true when the search ended, false when `stop` was
// requested.
bool FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask,
               const SearchProgress& progress, std::stop_token stop);
void FindFiles(std::vector<std::u16string>& FilesList, const std::u16string& StartDir, std::u16string_view FileMask);

} // namespace orvalen
