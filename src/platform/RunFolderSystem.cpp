/*
 * Answers questions about a folder's direct entries, with one walk of the folder for each call.
 * The three functions share ForEachEntry and differ in what they gather; the removal functions
 * rely on them to decide whether a folder may go.
 */
#include "RunFolderSystem.h"

#include "DirectoryEnumeration.h"
#include "WildcardMatch.h"

namespace orvalen {
namespace {

// The entries of `folder` other than "." and "..".
void ForEachEntry(const std::u16string& folder, const FolderEntrySink& visit) {
    EnumerateFolder(folder + u"\\", [&](const FolderEntry& entry) {
        if (entry.name != u"." && entry.name != u"..") visit(entry);
    });
}

} // namespace

std::vector<std::u16string> SubfolderNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    ForEachEntry(folder, [&](const FolderEntry& entry) {
        if (entry.isFolder && !entry.isLink) names.emplace_back(entry.name);
    });
    return names;
}

bool HoldsFileMatching(const std::u16string& folder, const std::u16string& pattern) {
    bool found = false;
    ForEachEntry(folder, [&](const FolderEntry& entry) {
        // Once a match is found, later entries are still visited but no longer compared.
        found = found || (!entry.isFolder && MatchesWildcard(entry.name, pattern));
    });
    return found;
}

std::optional<std::vector<std::u16string>> FilesOnlyIn(const std::u16string& folder) {
    bool holdsFolder = false;
    std::vector<std::u16string> files;
    ForEachEntry(folder, [&](const FolderEntry& entry) {
        holdsFolder = holdsFolder || entry.isFolder;
        files.emplace_back(entry.name);
    });
    // Folder names were gathered too, but the list is dropped here. An empty folder gives an empty
    // list, not nullopt, so it can still be removed.
    if (holdsFolder) return std::nullopt;
    return files;
}

} // namespace orvalen
