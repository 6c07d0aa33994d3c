#include "RunFolderSystem.h"

#include "HostPath_posix.h"
#include "SystemError_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace orvalen {
namespace {

// The folder itself, never a link in its place, so that a hold or a removal
// never reaches outside TEMP.
int OpenFolder(const std::u16string& folder) {
    return ::open(ToHostPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

LocalTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool IsFile(const std::u16string& path) {
    struct stat info {};
    return ::stat(ToHostPath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::u16string& path) {
    struct stat info {};
    return ::stat(ToHostPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeNewFolder(const std::u16string& path) {
    if (::mkdir(ToHostPath(path).c_str(), 0777) == 0) return true;
    const int error = errno;
    if (error == EEXIST) return false;
    throw CannotCreateFileError(path, error);
}

struct FolderHold::Open {
    explicit Open(int fd) : fd(fd) {}
    UniqueFd fd;
};

FolderHold::FolderHold(std::unique_ptr<Open> open) : open_(std::move(open)) {}
FolderHold::FolderHold(FolderHold&& other) noexcept = default;
FolderHold& FolderHold::operator=(FolderHold&& other) noexcept = default;
FolderHold::~FolderHold() = default;

// A Run's hold and another Run's removal take the same lock on the folder,
// each without waiting: whichever comes second leaves the folder alone.
std::optional<FolderHold> FolderHold::Take(const std::u16string& folder) {
    UniqueFd fd(OpenFolder(folder));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    // Opened while a removal was under way and locked once it had ended:
    // the folder is gone, though the descriptor still leads to it.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || info.st_nlink == 0) return std::nullopt;
    return FolderHold(std::make_unique<Open>(fd.release()));
}

void RemoveUnheldFolder(const std::u16string& folder, const std::u16string& keepPattern) noexcept {
    try {
        UniqueFd fd(OpenFolder(folder));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
        if (!HoldsFileMatching(folder, keepPattern)) RemoveFolderWithFiles(folder);
    } catch (...) {
        // no memory for a name: the folder stays for a later Run
    }
}

bool RemoveFolderWithFiles(const std::u16string& folder) noexcept {
    try {
        const auto files = FilesOnlyIn(folder);
        if (!files) return false;
        for (const std::u16string& name : *files)
            ::unlink(ToHostPath(folder + u"\\" + name).c_str());
        return ::rmdir(ToHostPath(folder).c_str()) == 0;
    } catch (...) {
        return false; // no memory for a name: the folder stays for a later Run
    }
}

} // namespace orvalen
