#include "DirectoryEnumeration.h"

#include "HostPath.h"
#include "Utf.h"
#include "WildcardMatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvalen {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

struct Entry {
    std::u16string name;
    bool isFolder;
    bool isLink;
};

// A link counts as a folder when it leads to one, as a link to a folder does
// on Windows; a dangling link is no folder.
bool IsFolder(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info;
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// By name without regard to case, as Windows file systems deliver them; the
// exact code units break ties, so the order is total.
bool ComesBefore(const Entry& a, const Entry& b) {
    const auto folded = [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); };
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), folded)) return true;
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), folded)) return false;
    return a.name < b.name;
}

} // namespace

// stat() gives the device with the inode at no extra cost, so the known
// volume is not needed here.
std::optional<FolderId> IdentifyFolder(const std::u16string& folder, std::optional<std::uint64_t>) {
    struct stat info;
    if (::stat(ToHostPath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool EnumerateFolder(const std::u16string& folder, const FolderEntrySink& sink) {
    UniqueDir dir(::opendir(ToHostPath(folder).c_str()));
    if (!dir) return false;
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        entries.push_back({FromUtf8(entry->d_name), IsFolder(dir.get(), *entry), entry->d_type == DT_LNK});
    }
    std::sort(entries.begin(), entries.end(), ComesBefore);
    for (const Entry& entry : entries) sink({entry.name, entry.isFolder, entry.isLink});
    return true;
}

} // namespace orvalen
