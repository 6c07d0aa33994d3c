#pragma once
// The files of a join that the console writes itself: clips read at
// offsets, and one video written from its start to its end, the clips'
// data shared with it where the file system clones (copy_file_range on
// Linux, block cloning on a Windows volume that offers it, ReFS), copied by
// the server of a network share (copy_file_range over NFS or SMB), and
// otherwise copied in large sequential reads and writes. Each failure
// raises AppError with the path, the call and the system's code.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvalen {

class SourceFile {
public:
    // Opens the file (a path with backslashes) for reading.
    explicit SourceFile(const std::u16string& path);
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    std::uint64_t Size() const;
    const std::u16string& Path() const { return path_; }
    // Fills `buffer` from `offset`; false when the file ends first or the
    // read fails.
    bool ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) const;

    struct Handle;
    const Handle& Native() const { return *handle_; }

private:
    std::u16string path_;
    std::unique_ptr<Handle> handle_;
};

class TargetFile {
public:
    // Makes the file, which must not exist, for writing.
    explicit TargetFile(const std::u16string& path);
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // The block size at which this file can share the blocks of `source`
    // (both on one file system that clones), 0 when it cannot. It may
    // write and remove a trial block, so it is asked while the file is
    // still empty.
    std::uint64_t ShareBlockSize(const SourceFile& source);

    // Appends the bytes at the file's end.
    void Append(std::string_view bytes);
    // Appends `length` bytes of `source` from `offset`. Where both offsets
    // are multiples of the shared block size, the system can share the
    // blocks instead of copying them.
    void AppendRange(const SourceFile& source, std::uint64_t offset, std::uint64_t length);
    std::uint64_t Size() const { return size_; }
    // Everything written reaches the disk before the file is renamed.
    void Finish();

    struct Handle;

private:
    std::u16string path_;
    std::unique_ptr<Handle> handle_;
    std::uint64_t size_ = 0;
};

// The block size at which a video made in `folder` could share the blocks
// of `source`, 0 when it could not or the folder cannot tell; asked before
// anything is written there, so it leaves no file behind.
std::uint64_t ShareBlockSizeIn(const std::u16string& folder, const SourceFile& source);

} // namespace orvalen
