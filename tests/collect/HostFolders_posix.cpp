#include "HostFolders.h"

#include "DirectoryEnumeration_posix.h"
#include "HostPath_posix.h"
#include "UniqueFd_posix.h"
#include "Utf.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvalen {
bool MakeFolderLink(const std::u16string& link, const std::u16string& target) {
    return ::symlink(ToHostPath(target).c_str(), ToHostPath(link).c_str()) == 0;
}

bool MakeFileLink(const std::u16string& link, const std::u16string& target) { return MakeFolderLink(link, target); }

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

// The listener of fanotify permission events on `before`: the kernel holds
// each open of that folder until the listener answers, so the folder to
// vanish is removed exactly between the listing of its parent and the
// search's attempt to open it.
struct VanishingFolder::State {
    std::string folder;
    std::optional<UniqueFd> events;
    std::optional<UniqueFd> stopReader;
    std::optional<UniqueFd> stopWriter;
    std::thread listener;
    bool madeUnreadable = false;

    void Listen() {
        bool removed = false;
        for (;;) {
            pollfd waiting[2] = {{events->get(), POLLIN, 0}, {stopReader->get(), POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0 || waiting[1].revents != 0) return;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t length = ::read(events->get(), buffer, sizeof buffer);
            if (length <= 0) return;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (!removed) removed = ::rmdir(folder.c_str()) == 0;
                fanotify_response response{event->fd, FAN_ALLOW};
                if (::write(events->get(), &response, sizeof response) != sizeof response) return;
                if (event->fd >= 0) ::close(event->fd);
            }
        }
    }
};

VanishingFolder::VanishingFolder(const std::u16string& folder, const std::u16string& before) : state_(new State) {
    state_->folder = ToHostPath(folder);
    const int events = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (events < 0) {
        if (errno != EPERM) throw std::runtime_error("fanotify_init failed");
        // Without the right to listen, a folder without permissions cannot
        // be opened either, by this process and by the search in it.
        if (::chmod(state_->folder.c_str(), 0) != 0) throw std::runtime_error("cannot make the folder unreadable");
        state_->madeUnreadable = true;
        return;
    }
    state_->events.emplace(events);
    if (::fanotify_mark(events, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, ToHostPath(before).c_str()) != 0) {
        throw std::runtime_error("fanotify_mark failed");
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    state_->stopReader.emplace(ends[0]);
    state_->stopWriter.emplace(ends[1]);
    state_->listener = std::thread([state = state_.get()] { state->Listen(); });
}

VanishingFolder::~VanishingFolder() {
    if (state_->madeUnreadable) {
        ::chmod(state_->folder.c_str(), 0755);
        return;
    }
    // The closed pipe ends the listener; closing its descriptor, with the
    // state, lets every open it still holds go on.
    state_->stopWriter.reset();
    state_->listener.join();
}

ClosedFolder::ClosedFolder(const std::u16string& folder) : folder_(folder) {
    if (::chmod(ToHostPath(folder).c_str(), 0) != 0) throw std::runtime_error("cannot close the folder");
    closed_ = true;
}

ClosedFolder::~ClosedFolder() { ::chmod(ToHostPath(folder_).c_str(), 0755); }

const ListingFailure kBrokenListing{u"readdir", EIO};

FolderLister ListerBreakingIn(const std::u16string& folder, ListingBreak where) {
    return [folder, where](const std::u16string& listed, const FolderEntrySink& sink) {
        if (listed != folder) return EnumerateFolder(listed, sink);
        return EnumerateFolderWith(
            [where](DIR* dir) -> dirent* {
                dirent* entry = where == ListingBreak::AtFirstRead ? nullptr : ::readdir(dir);
                if (!entry) errno = EIO;
                return entry;
            },
            listed, sink);
    };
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
