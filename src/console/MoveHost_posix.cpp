/*
 * Carries out the folder, rename and file-opening steps of a clip move with direct POSIX calls.
 * Paths come in as UTF-16 and pass through ToHostPath before each call. A refused call shows in
 * the return value, and errno picks the reason where there are several.
 */
#include "MoveHost.h"

#include "HostPath_posix.h"
#include "ReadAt_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace orvalen {
namespace {

constexpr char kProbeName[] = "/.orvalen-merge-probe";

} // namespace

std::u16string ResolvedFolder(const std::u16string& folder) {
    // Given no buffer, realpath allocates its answer, so it is released with free.
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(ToHostPath(folder).c_str(), nullptr), ::free);
    return resolved ? FromHostPath(resolved.get()) : folder;
}

bool HostNamesFoldCase() { return false; }

bool MakeFolders(const std::u16string& folder) {
    const std::string path = ToHostPath(folder);
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        // EEXIST says only that the name is taken; a plain file there must not pass for the
        // folder.
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Only a missing folder above is worth going up for: with just /a there, /a/b/c makes /a/b
    // first, then itself.
    if (errno != ENOENT) return false;
    const std::size_t slash = folder.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0) return false;
    return MakeFolders(folder.substr(0, slash)) && (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST);
}

bool RemoveEmptyFolder(const std::u16string& folder) { return ::rmdir(ToHostPath(folder).c_str()) == 0; }

MoveRefusal ProbeMove(const std::u16string& dir, const std::u16string& source) {
    const std::string inDir = ToHostPath(dir) + kProbeName;
    const std::string inSource = ToHostPath(source) + kProbeName;
    const UniqueFd made(::open(inDir.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (made.get() < 0) return MoveRefusal::NotWritable;
    if (::rename(inDir.c_str(), inSource.c_str()) != 0) {
        // Kept before unlink, which may set errno itself.
        const int error = errno;
        ::unlink(inDir.c_str());
        return error == EXDEV ? MoveRefusal::OtherFileSystem : MoveRefusal::SourceNotWritable;
    }
    ::unlink(inSource.c_str());
    return MoveRefusal::None;
}

MediaCounts ReadFileMediaCounts(const std::u16string& path) {
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    MediaCounts counts;
    if (file.get() < 0) {
        counts.condition = errno == ENOENT ? ClipCondition::Missing : ClipCondition::Unreadable;
        return counts;
    }
    struct stat info {};
    // A folder also opens for reading, so the type is checked before the size is used.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        counts.condition = ClipCondition::Unreadable;
        return counts;
    }
    const int fd = file.get();
    return ReadMediaCounts(
        static_cast<std::uint64_t>(info.st_size),
        [fd](std::uint64_t offset, std::span<unsigned char> buffer) { return ReadFully(fd, offset, buffer); });
}

} // namespace orvalen
