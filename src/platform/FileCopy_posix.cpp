#include "FileCopy.h"

#include "AppError.h"
#include "HostPath_posix.h"
#include "SystemError_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orvalen {

struct SourceFile::Handle {
    UniqueFd fd;
    std::uint64_t size = 0;
};

struct TargetFile::Handle {
    UniqueFd fd;
    // Whether copy_file_range is the faster way: where the file system
    // shares the blocks, or a server copies them without the bytes
    // crossing the network. Where the kernel would copy them itself
    // (ext4), its copy was measured slower than large reads and writes.
    bool kernelCopy = false;
};

namespace {

constexpr std::size_t kCopyBuffer = 4 << 20;

// File systems whose server copies a range itself (NFS 4.2, SMB).
bool ServerCopies(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == 0x6969 || type == 0xFE534D42 || type == 0xFF534D42;
}

AppError CallFailed(ErrorKind kind, const std::u16string& path, const char16_t* call, int error) {
    return AppError(kind, path, call, static_cast<std::uint32_t>(error));
}

void WriteAllAt(int fd, const char* bytes, std::size_t count, std::uint64_t offset, const std::u16string& path) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw CallFailed(ErrorKind::WriteFailed, path, u"write", written < 0 ? errno : ENOSPC);
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

} // namespace

SourceFile::SourceFile(const std::u16string& path)
    : path_(path), handle_(new Handle{UniqueFd(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC))}) {
    if (handle_->fd.get() < 0) throw CallFailed(ErrorKind::ClipChanged, path, u"open", errno);
    struct stat info {};
    if (::fstat(handle_->fd.get(), &info) != 0) throw CallFailed(ErrorKind::ClipChanged, path, u"fstat", errno);
    handle_->size = static_cast<std::uint64_t>(info.st_size);
}

SourceFile::~SourceFile() = default;

std::uint64_t SourceFile::Size() const { return handle_->size; }

bool SourceFile::ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t read = ::pread(handle_->fd.get(), buffer.data() + done, buffer.size() - done,
                                     static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        done += static_cast<std::size_t>(read);
    }
    return true;
}

TargetFile::TargetFile(const std::u16string& path)
    : path_(path),
      handle_(new Handle{UniqueFd(::open(ToHostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666))}) {
    if (handle_->fd.get() < 0) throw CannotCreateFileError(path, errno);
    handle_->kernelCopy = ServerCopies(handle_->fd.get());
}

TargetFile::~TargetFile() = default;

std::uint64_t TargetFile::ShareBlockSize(const SourceFile& source) {
    struct stat info {};
    if (size_ != 0 || ::fstat(handle_->fd.get(), &info) != 0 || info.st_blksize <= 0) return 0;
    const auto block = static_cast<std::uint64_t>(info.st_blksize);
    // A clone of the clip's first block (or all of a smaller clip) tells
    // whether the two files share one file system that clones; the trial
    // block goes again at once.
    file_clone_range range{};
    range.src_fd = source.Native().fd.get();
    range.src_offset = 0;
    range.src_length = std::min(block, source.Size());
    range.dest_offset = 0;
    if (range.src_length == 0 || ::ioctl(handle_->fd.get(), FICLONERANGE, &range) != 0) return 0;
    if (::ftruncate(handle_->fd.get(), 0) != 0) throw CallFailed(ErrorKind::WriteFailed, path_, u"ftruncate", errno);
    handle_->kernelCopy = true;
    return block;
}

void TargetFile::Append(std::string_view bytes) {
    WriteAllAt(handle_->fd.get(), bytes.data(), bytes.size(), size_, path_);
    size_ += bytes.size();
}

void TargetFile::AppendRange(const SourceFile& source, std::uint64_t offset, std::uint64_t length) {
    const int in = source.Native().fd.get();
    const int out = handle_->fd.get();
    // The kernel shares (or its server copies) without the bytes passing
    // through the program; where it will not between these two files, the
    // program copies them itself.
    while (handle_->kernelCopy && length > 0) {
        auto from = static_cast<off64_t>(offset);
        auto to = static_cast<off64_t>(size_);
        const ssize_t copied = ::copy_file_range(in, &from, out, &to, static_cast<std::size_t>(length), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
        if (copied < 0) throw CallFailed(ErrorKind::WriteFailed, path_, u"copy_file_range", errno);
        if (copied == 0) throw CallFailed(ErrorKind::ClipChanged, source.Path(), u"copy_file_range", 0);
        offset += static_cast<std::uint64_t>(copied);
        size_ += static_cast<std::uint64_t>(copied);
        length -= static_cast<std::uint64_t>(copied);
    }
    ::posix_fadvise(in, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_SEQUENTIAL);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer)));
    while (length > 0) {
        const std::span<unsigned char> part(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size())));
        if (!source.ReadAt(offset, part)) throw CallFailed(ErrorKind::ClipChanged, source.Path(), u"read", errno);
        WriteAllAt(out, reinterpret_cast<const char*>(part.data()), part.size(), size_, path_);
        offset += part.size();
        size_ += part.size();
        length -= part.size();
    }
}

std::uint64_t ShareBlockSizeIn(const std::u16string& folder, const SourceFile& source) {
    // A file without a name, gone when it is closed (or the program ends),
    // takes the trial clone: nothing can be left in the folder.
    const UniqueFd trial(::open(ToHostPath(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    struct stat info {};
    if (trial.get() < 0 || ::fstat(trial.get(), &info) != 0 || info.st_blksize <= 0) return 0;
    const auto block = static_cast<std::uint64_t>(info.st_blksize);
    file_clone_range range{};
    range.src_fd = source.Native().fd.get();
    range.src_length = std::min(block, source.Size());
    if (range.src_length == 0 || ::ioctl(trial.get(), FICLONERANGE, &range) != 0) return 0;
    return block;
}

void TargetFile::Finish() {
    // The data and the index on the disk before the video gets its name: a
    // name that the journal writes first would otherwise outlive a power
    // cut that the data did not.
    while (::fsync(handle_->fd.get()) != 0)
        if (errno != EINTR) throw CallFailed(ErrorKind::CallFailed, path_, u"fsync", errno);
    const int fd = handle_->fd.release();
    if (::close(fd) != 0) throw CallFailed(ErrorKind::WriteFailed, path_, u"close", errno);
}

} // namespace orvalen
