#include "DirectoryEnumeration_posix.h"

#include "HostPath_posix.h"
#include "Utf.h"
#include "WildcardMatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

namespace orvalen {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// A folder's entries; the names lie one after another in one text, which
// spares an allocation per entry.
struct Listing {
    struct Entry {
        std::size_t first;
        std::size_t length;
        bool isFolder;
        bool isLink;
    };
    std::u16string names;
    std::vector<Entry> entries;

    std::u16string_view Name(const Entry& entry) const {
        return std::u16string_view(names).substr(entry.first, entry.length);
    }

    void Add(const char* name, bool isFolder, bool isLink) {
        const std::size_t first = names.size();
        // Most names are ASCII without a backslash, which widen without
        // decoding; any other name is mapped as every host path is.
        const char* end = name;
        bool plain = true;
        for (; *end; ++end)
            plain = plain && static_cast<unsigned char>(*end) < 0x80 && *end != '\\';
        if (plain) {
            names.append(name, end);
        } else {
            names += FromHostPath(std::string_view(name, static_cast<std::size_t>(end - name)));
        }
        entries.push_back({first, names.size() - first, isFolder, isLink});
    }
};

// A link counts as a folder when it leads to one, as a link to a folder does
// on Windows; a dangling link is no folder.
bool IsFolder(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info;
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Some file systems leave an entry's kind unknown in the listing; a link
// among them is a link all the same.
bool IsLink(DIR* dir, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
    struct stat info;
    return ::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// By name without regard to case (the folding of the search's mask), as
// Windows file systems deliver them; the
// exact code units break ties, so the order is total.
bool ComesBefore(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

} // namespace

// stat() gives the device with the inode at no extra cost, so the known
// volume is not needed here.
std::optional<FolderId> IdentifyFolder(const std::u16string& folder, std::optional<std::uint64_t>) {
    struct stat info;
    if (::stat(ToHostPath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<ListingFailure> EnumerateFolderWith(const ReadEntry& read, const std::u16string& folder,
                                                  const FolderEntrySink& sink) {
    UniqueDir dir(::opendir(ToHostPath(folder).c_str()));
    if (!dir) return ListingFailure{u"opendir", static_cast<std::uint32_t>(errno)};
    Listing listing;
    std::optional<ListingFailure> failure;
    for (;;) {
        // readdir tells its end from its failure only by errno.
        errno = 0;
        const dirent* entry = read(dir.get());
        if (!entry) {
            if (errno != 0) failure = ListingFailure{u"readdir", static_cast<std::uint32_t>(errno)};
            break;
        }
        listing.Add(entry->d_name, IsFolder(dir.get(), *entry), IsLink(dir.get(), *entry));
    }
    dir.reset();
    std::sort(listing.entries.begin(), listing.entries.end(), [&](const Listing::Entry& a, const Listing::Entry& b) {
        return ComesBefore(listing.Name(a), listing.Name(b));
    });
    for (const Listing::Entry& entry : listing.entries) {
        sink({listing.Name(entry), entry.isFolder, entry.isLink});
    }
    return failure;
}

std::optional<ListingFailure> EnumerateFolder(const std::u16string& folder, const FolderEntrySink& sink) {
    return EnumerateFolderWith(::readdir, folder, sink);
}

} // namespace orvalen
