#include "HostFolders.h"

#include "HostPath.h"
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
namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {
        if (fd_ < 0) throw std::runtime_error("cannot open a test folder");
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool MakeFolderLink(const std::u16string& link, const std::u16string& target) {
    return ::symlink(ToHostPath(target).c_str(), ToHostPath(link).c_str()) == 0;
}

void MakeFolderChain(const std::u16string& base, const std::u16string& segment, int depth, const std::u16string& file) {
    const std::string name = ToUtf8(segment);
    const std::string fileName = ToUtf8(file);
    // Every call is relative to the folder before, so no call sees the
    // whole path, which soon passes PATH_MAX.
    auto folder = std::make_unique<UniqueFd>(::open(ToHostPath(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < depth; ++level) {
        if (::mkdirat(folder->get(), name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
        folder = std::make_unique<UniqueFd>(::openat(folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        UniqueFd created(::openat(folder->get(), fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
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
