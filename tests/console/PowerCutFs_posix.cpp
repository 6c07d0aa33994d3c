// A file system for tests that loses, at a cut, everything not made
// durable: it holds every file's data and every folder's names in memory,
// and keeps a second, durable copy that only fsync changes. fsync of a
// file makes its data durable; fsync of a folder makes durable the name
// changes in it (a file or folder made, renamed or removed), a rename
// between two folders whole, by the fsync of either. A cut puts the
// durable copy in place of the live one and answers every call with EIO
// until the test revives it, as a machine without power would until it is
// started again.
//
// The cut comes at a chosen step, before the step is done; a step is a
// call that changes something (a file or folder made, written, cut to a
// length, renamed or removed). Two kinds of cut: `strict` keeps only what
// was made durable; `journal` keeps every name change too, in the order
// made, as a journal that commits names every few seconds and writes data
// back later does, and loses the data not made durable.
//
//     orvalen_power_cut_fs MOUNTPOINT
//
// Commands, one a line on standard input, each answered by one line:
//   settle        everything durable as it is now ("ok")
//   save          the durable state kept aside ("ok")
//   restore       the state kept aside, live and durable ("ok")
//   cut N MODE    cut before step N from now (0: never; now: at once),
//                 MODE strict or journal ("ok")
//   steps         the steps since the last `cut` ("<count> cut" when the
//                 cut came, "<count> whole" otherwise)
//   revive        answer calls again ("ok")
//   quit          unmount and end
#include <fuse.h>

#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Id = std::uint64_t;
using Names = std::map<std::string, Id>;

constexpr Id kRoot = 1;

struct Node {
    bool folder = false;
    std::string live;
    std::string durable;
    timespec mtime{};
};

// A name change not yet durable, already done in the live names.
struct NameChange {
    Id node = 0;
    Id fromFolder = 0; // 0: the name is new (made)
    std::string fromName;
    Id toFolder = 0; // 0: the name is gone (removed)
    std::string toName;
};

struct Tree {
    std::map<Id, Node> nodes;
    std::map<Id, Names> live;
    std::map<Id, Names> durable;
};

class PowerCutFs {
public:
    PowerCutFs() {
        tree_.nodes[kRoot].folder = true;
        clock_gettime(CLOCK_REALTIME, &tree_.nodes[kRoot].mtime);
        tree_.live[kRoot];
        tree_.durable[kRoot];
    }

    std::mutex mutex;

    // The node at `path` in the live names; none when a part is missing.
    std::optional<Id> Find(const std::string& path) const {
        Id at = kRoot;
        std::size_t begin = 1;
        while (begin < path.size()) {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            const auto folder = tree_.live.find(at);
            if (folder == tree_.live.end()) return std::nullopt;
            const auto entry = folder->second.find(path.substr(begin, end - begin));
            if (entry == folder->second.end()) return std::nullopt;
            at = entry->second;
            begin = end + 1;
        }
        return at;
    }

    // The folder that holds `path` and the last part of it.
    std::optional<std::pair<Id, std::string>> Parent(const std::string& path) const {
        const std::size_t slash = path.rfind('/');
        const std::optional<Id> folder = Find(slash == 0 ? std::string("/") : path.substr(0, slash));
        if (!folder || !tree_.nodes.at(*folder).folder) return std::nullopt;
        return std::make_pair(*folder, path.substr(slash + 1));
    }

    Node& NodeOf(Id id) { return tree_.nodes.at(id); }
    Names& LiveNames(Id folder) { return tree_.live.at(folder); }

    // Whether calls are answered; a step taken counts, and the cut comes
    // before the step it was set at.
    bool Dead() const { return dead_; }
    bool Step() {
        if (dead_) return false;
        ++steps_;
        if (cutAt_ != 0 && steps_ == cutAt_) {
            Cut();
            return false;
        }
        return true;
    }

    Id Make(Id folder, const std::string& name, bool isFolder) {
        const Id id = next_++;
        Node& node = tree_.nodes[id];
        node.folder = isFolder;
        clock_gettime(CLOCK_REALTIME, &node.mtime);
        if (isFolder) tree_.live[id];
        tree_.live.at(folder)[name] = id;
        pending_.push_back({id, 0, {}, folder, name});
        return id;
    }

    void Remove(Id folder, const std::string& name) {
        Names& names = tree_.live.at(folder);
        const Id id = names.at(name);
        names.erase(name);
        pending_.push_back({id, folder, name, 0, {}});
    }

    void Rename(Id fromFolder, const std::string& fromName, Id toFolder, const std::string& toName) {
        const Id id = tree_.live.at(fromFolder).at(fromName);
        tree_.live.at(fromFolder).erase(fromName);
        tree_.live.at(toFolder)[toName] = id;
        pending_.push_back({id, fromFolder, fromName, toFolder, toName});
    }

    void SyncFile(Id id) {
        Node& node = tree_.nodes.at(id);
        node.durable = node.live;
    }

    // The pending name changes in `folder`, in the order made.
    void SyncFolder(Id folder) {
        std::vector<NameChange> rest;
        for (const NameChange& change : pending_) {
            if (change.fromFolder == folder || change.toFolder == folder)
                Commit(change);
            else
                rest.push_back(change);
        }
        pending_ = std::move(rest);
    }

    std::string Command(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "settle") {
            for (auto& [id, node] : tree_.nodes)
                node.durable = node.live;
            tree_.durable = tree_.live;
            pending_.clear();
            return "ok";
        }
        if (command == "save") {
            saved_ = tree_;
            return "ok";
        }
        if (command == "restore") {
            tree_ = saved_;
            for (auto& [id, node] : tree_.nodes)
                node.live = node.durable;
            tree_.live = tree_.durable;
            pending_.clear();
            return "ok";
        }
        if (command == "cut") {
            std::string at;
            std::string mode;
            words >> at >> mode;
            journal_ = mode == "journal";
            steps_ = 0;
            cut_ = false;
            cutAt_ = at == "now" ? 0 : std::stoull(at);
            if (at == "now") Cut();
            return "ok";
        }
        if (command == "steps") return std::to_string(steps_) + (cut_ ? " cut" : " whole");
        if (command == "revive") {
            dead_ = false;
            return "ok";
        }
        return "unknown command";
    }

private:
    void Commit(const NameChange& change) {
        if (change.fromFolder != 0) {
            Names& from = tree_.durable[change.fromFolder];
            const auto entry = from.find(change.fromName);
            if (entry != from.end() && entry->second == change.node) from.erase(entry);
        }
        if (change.toFolder != 0) {
            tree_.durable[change.toFolder][change.toName] = change.node;
            if (tree_.nodes.at(change.node).folder) tree_.durable[change.node];
        }
    }

    void Cut() {
        if (journal_) {
            for (const NameChange& change : pending_)
                Commit(change);
        }
        pending_.clear();
        for (auto& [id, node] : tree_.nodes)
            node.live = node.durable;
        tree_.live = tree_.durable;
        dead_ = true;
        cut_ = true;
    }

    Tree tree_;
    Tree saved_;
    std::vector<NameChange> pending_;
    Id next_ = kRoot + 1;
    std::uint64_t steps_ = 0;
    std::uint64_t cutAt_ = 0;
    bool journal_ = false;
    bool dead_ = false;
    bool cut_ = false;
};

PowerCutFs* fs = nullptr;

// Every call holds the one lock (the commands come from another thread),
// and a file system cut answers none.
class Entered {
public:
    Entered() : hold_(fs->mutex) {}
    bool Dead() const { return fs->Dead(); }

private:
    std::lock_guard<std::mutex> hold_;
};

void* Init(fuse_conn_info*, fuse_config* config) {
    // Every call reaches the file system, none answered from the kernel's
    // caches, which a cut would leave stale; an open file's removal is a
    // removal, not a rename to a hidden name.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->hard_remove = 1;
    return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = fs->Find(path);
    if (!id) return -ENOENT;
    const Node& node = fs->NodeOf(*id);
    std::memset(info, 0, sizeof *info);
    info->st_mode = node.folder ? S_IFDIR | 0755 : S_IFREG | 0644;
    info->st_nlink = node.folder ? 2 : 1;
    info->st_size = static_cast<off_t>(node.live.size());
    info->st_blocks = static_cast<blkcnt_t>((node.live.size() + 511) / 512);
    info->st_blksize = 4096;
    info->st_mtim = node.mtime;
    info->st_ctim = node.mtime;
    info->st_atim = node.mtime;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = fs->Find(path);
    if (!id) return -ENOENT;
    if (!fs->NodeOf(*id).folder) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& [name, child] : fs->LiveNames(*id))
        fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int MakeFolder(const char* path, mode_t) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const auto parent = fs->Parent(path);
    if (!parent) return -ENOENT;
    if (fs->LiveNames(parent->first).count(parent->second)) return -EEXIST;
    if (!fs->Step()) return -EIO;
    fs->Make(parent->first, parent->second, true);
    return 0;
}

int Create(const char* path, mode_t, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const auto parent = fs->Parent(path);
    if (!parent) return -ENOENT;
    const Names& names = fs->LiveNames(parent->first);
    if (const auto entry = names.find(parent->second); entry != names.end()) {
        if (file->flags & O_EXCL) return -EEXIST;
        if (fs->NodeOf(entry->second).folder) return -EISDIR;
        if (file->flags & O_TRUNC) {
            if (!fs->Step()) return -EIO;
            fs->NodeOf(entry->second).live.clear();
        }
        file->fh = entry->second;
        return 0;
    }
    if (!fs->Step()) return -EIO;
    file->fh = fs->Make(parent->first, parent->second, false);
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = fs->Find(path);
    if (!id) return -ENOENT;
    if ((file->flags & O_TRUNC) && (file->flags & O_ACCMODE) != O_RDONLY) {
        if (!fs->Step()) return -EIO;
        fs->NodeOf(*id).live.clear();
    }
    file->fh = *id;
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::string& data = fs->NodeOf(file->fh).live;
    if (static_cast<std::size_t>(offset) >= data.size()) return 0;
    const std::size_t count = std::min(size, data.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, data.data() + offset, count);
    return static_cast<int>(count);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    if (!fs->Step()) return -EIO;
    Node& node = fs->NodeOf(file->fh);
    const std::size_t end = static_cast<std::size_t>(offset) + size;
    if (node.live.size() < end) node.live.resize(end, '\0');
    std::memcpy(node.live.data() + offset, buffer, size);
    clock_gettime(CLOCK_REALTIME, &node.mtime);
    return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = file != nullptr ? std::optional<Id>(file->fh) : fs->Find(path);
    if (!id) return -ENOENT;
    if (!fs->Step()) return -EIO;
    fs->NodeOf(*id).live.resize(static_cast<std::size_t>(size), '\0');
    return 0;
}

int Unlink(const char* path) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const auto parent = fs->Parent(path);
    if (!parent || !fs->LiveNames(parent->first).count(parent->second)) return -ENOENT;
    if (fs->NodeOf(fs->LiveNames(parent->first).at(parent->second)).folder) return -EISDIR;
    if (!fs->Step()) return -EIO;
    fs->Remove(parent->first, parent->second);
    return 0;
}

int RemoveFolder(const char* path) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const auto parent = fs->Parent(path);
    if (!parent || !fs->LiveNames(parent->first).count(parent->second)) return -ENOENT;
    const Id id = fs->LiveNames(parent->first).at(parent->second);
    if (!fs->NodeOf(id).folder) return -ENOTDIR;
    if (!fs->LiveNames(id).empty()) return -ENOTEMPTY;
    if (!fs->Step()) return -EIO;
    fs->Remove(parent->first, parent->second);
    return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    if (flags & ~static_cast<unsigned int>(RENAME_NOREPLACE)) return -EINVAL;
    const auto source = fs->Parent(from);
    const auto target = fs->Parent(to);
    if (!source || !target || !fs->LiveNames(source->first).count(source->second)) return -ENOENT;
    const Names& targetNames = fs->LiveNames(target->first);
    if (const auto taken = targetNames.find(target->second); taken != targetNames.end()) {
        if (flags & RENAME_NOREPLACE) return -EEXIST;
        if (fs->NodeOf(taken->second).folder) return -EISDIR;
    }
    // The program renames files only; a folder's rename is not modelled.
    if (fs->NodeOf(fs->LiveNames(source->first).at(source->second)).folder) return -EXDEV;
    if (!fs->Step()) return -EIO;
    fs->Rename(source->first, source->second, target->first, target->second);
    return 0;
}

int SyncFile(const char*, int, fuse_file_info* file) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    fs->SyncFile(file->fh);
    return 0;
}

int SyncFolder(const char* path, int, fuse_file_info*) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = fs->Find(path);
    if (!id) return -ENOENT;
    fs->SyncFolder(*id);
    return 0;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    const std::optional<Id> id = fs->Find(path);
    if (!id) return -ENOENT;
    Node& node = fs->NodeOf(*id);
    if (times[1].tv_nsec == UTIME_NOW)
        clock_gettime(CLOCK_REALTIME, &node.mtime);
    else if (times[1].tv_nsec != UTIME_OMIT)
        node.mtime = times[1];
    return 0;
}

int ChangeMode(const char*, mode_t, fuse_file_info*) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    return 0;
}

int ChangeOwner(const char*, uid_t, gid_t, fuse_file_info*) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    return 0;
}

int FileSystemInfo(const char*, struct statvfs* info) {
    const Entered entered;
    if (entered.Dead()) return -EIO;
    std::memset(info, 0, sizeof *info);
    info->f_bsize = 4096;
    info->f_frsize = 4096;
    info->f_blocks = 1 << 24;
    info->f_bfree = 1 << 23;
    info->f_bavail = 1 << 23;
    info->f_namemax = 255;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvalen_power_cut_fs MOUNTPOINT\n";
        return 2;
    }
    PowerCutFs state;
    fs = &state;
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.mkdir = MakeFolder;
    operations.create = Create;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.truncate = Truncate;
    operations.unlink = Unlink;
    operations.rmdir = RemoveFolder;
    operations.rename = Rename;
    operations.fsync = SyncFile;
    operations.fsyncdir = SyncFolder;
    operations.utimens = SetTimes;
    operations.chmod = ChangeMode;
    operations.chown = ChangeOwner;
    operations.statfs = FileSystemInfo;

    char program[] = "orvalen_power_cut_fs";
    char* fuseArgv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuseArgv);
    fuse* session = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (session == nullptr) return 1;
    if (fuse_mount(session, argv[1]) != 0) {
        std::cerr << "cannot mount " << argv[1] << "\n";
        fuse_destroy(session);
        return 1;
    }
    std::thread loop([session] { fuse_loop(session); });
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        std::string answer;
        {
            const std::lock_guard<std::mutex> hold(fs->mutex);
            answer = fs->Command(line);
        }
        std::cout << answer << std::endl;
    }
    fuse_unmount(session);
    fuse_exit(session);
    loop.join();
    fuse_destroy(session);
    return 0;
}
