#include "HostFolders.h"

#include "HostPath_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

extern char** environ;

namespace orvalen {
bool MakeFolderLink(const std::u16string& link, const std::u16string& target) {
    return ::symlink(ToHostPath(target).c_str(), ToHostPath(link).c_str()) == 0;
}

namespace {

int Opened(int fd) {
    if (fd < 0) throw std::runtime_error("cannot open a test folder");
    return fd;
}

} // namespace

void MakeFolderChain(const std::u16string& base, const std::u16string& segment, int depth, const std::u16string& file) {
    const std::string name = ToUtf8(segment);
    const std::string fileName = ToUtf8(file);
    // Every call is relative to the folder before, so no call sees the
    // whole path, which soon passes PATH_MAX.
    auto folder =
        std::make_unique<UniqueFd>(Opened(::open(ToHostPath(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    for (int level = 0; level < depth; ++level) {
        if (::mkdirat(folder->get(), name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
        folder = std::make_unique<UniqueFd>(
            Opened(::openat(folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        UniqueFd created(Opened(::openat(folder->get(), fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)));
    }
}

void RemoveTree(const std::u16string& root) {
    // GNU rm walks trees deeper than PATH_MAX, which std::filesystem does not.
    const std::string host = ToHostPath(root);
    const char* argv[] = {"rm", "-rf", "--", host.c_str(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "rm", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace orvalen
