/*
 * Reads clips at offsets and builds one output file by appending to it, cloning whole clusters of
 * a clip where the volume allows it and copying the rest through a buffer. ShareBlockSize has to
 * be asked while the target is still empty, because it stores the cluster size that lets
 * AppendRange clone; without it, ranges are copied. The target's size_ counts the bytes appended
 * and has to agree with the handle's file pointer, since writes go to the pointer and not to a
 * given offset. Finish flushes and closes the file, so nothing can be appended after it.
 */
#include "FileCopy.h"

#include "AppError.h"
#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <vector>

namespace orvalen {

struct SourceFile::Handle {
    UniqueHandle file;
    // Taken once at opening; Size() does not follow later changes to the file.
    std::uint64_t size = 0;
};

struct TargetFile::Handle {
    UniqueHandle file;
    // Block cloning of ReFS (a Dev Drive): the cluster size, 0 without.
    std::uint64_t cloneCluster = 0;
};

namespace {

// Not in every SDK's headers: ReFS's block cloning (winioctl.h of the
// Windows SDK 10).
constexpr DWORD kDuplicateExtents = CTL_CODE(FILE_DEVICE_FILE_SYSTEM, 209, METHOD_BUFFERED, FILE_WRITE_ACCESS);
constexpr DWORD kSupportsBlockRefcounting = 0x08000000;
// The input of the clone call, read by the system as raw memory: the order and types of the fields
// must stay as they are.
struct DuplicateExtentsData {
    HANDLE FileHandle;
    LARGE_INTEGER SourceFileOffset;
    LARGE_INTEGER TargetFileOffset;
    LARGE_INTEGER ByteCount;
};

// Large sequential pieces: few calls, and the cache reads ahead.
constexpr DWORD kCopyBuffer = 4 << 20;

// Reads GetLastError itself, so it has to be called before another system call can replace the
// code.
AppError CallFailed(ErrorKind kind, const std::u16string& path, const char16_t* call) {
    return AppError(kind, path, call, ::GetLastError());
}

// Moves the handle's own file pointer, so two threads must not read through one handle at once.
// False when the file ends before count bytes are read.
bool ReadAtOffset(HANDLE file, std::uint64_t offset, unsigned char* bytes, std::size_t count) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
    while (count > 0) {
        DWORD read = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, kCopyBuffer));
        if (!::ReadFile(file, bytes, piece, &read, nullptr) || read == 0) return false;
        bytes += read;
        count -= read;
    }
    return true;
}

// Writes at the file pointer, which each call moves on, and continues after a partial write. With
// full writes, 10 MiB go out as 4, 4 and 2 MiB.
void WriteAll(HANDLE file, const char* bytes, std::size_t count, const std::u16string& path) {
    while (count > 0) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, kCopyBuffer));
        if (!::WriteFile(file, bytes, piece, &written, nullptr) || written == 0)
            throw CallFailed(ErrorKind::WriteFailed, path, u"WriteFile");
        bytes += written;
        count -= written;
    }
}

std::uint64_t VolumeSerial(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(file, &info) ? info.dwVolumeSerialNumber : 0;
}

// The cluster size at which `file`, of the volume whose path `path` names,
// can share the blocks of `source`: both on one volume that clones; 0 when
// they cannot.
std::uint64_t CloneCluster(HANDLE file, const std::u16string& path, HANDLE source) {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
        (flags & kSupportsBlockRefcounting) == 0 || VolumeSerial(file) != VolumeSerial(source))
        return 0;
    // Clones are made of whole clusters, whose size the volume's root
    // tells.
    wchar_t root[MAX_PATH + 1]{};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!::GetVolumePathNameW(AsWide(path), root, MAX_PATH) ||
        !::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    // Widened first, so the product is worked out in 64 bits: 8 sectors of 512 bytes give 4096.
    return std::uint64_t{sectorsPerCluster} * bytesPerSector;
}

} // namespace

SourceFile::SourceFile(const std::u16string& path) : path_(path), handle_(new Handle) {
    const HANDLE file = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw CallFailed(ErrorKind::ClipChanged, path, u"CreateFileW");
    // Owned before the size is asked, so that a throw below still closes the file.
    handle_->file.reset(file);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) throw CallFailed(ErrorKind::ClipChanged, path, u"GetFileSizeEx");
    handle_->size = static_cast<std::uint64_t>(size.QuadPart);
}

// Defaulted here because deleting the Handle needs its complete type, which the header only
// declares.
SourceFile::~SourceFile() = default;

std::uint64_t SourceFile::Size() const { return handle_->size; }

bool SourceFile::ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) const {
    return ReadAtOffset(handle_->file.get(), offset, buffer.data(), buffer.size());
}

TargetFile::TargetFile(const std::u16string& path) : path_(path), handle_(new Handle) {
    // CREATE_NEW fails when the path already exists, so no file is overwritten; other processes
    // may read the file while it is written, but not write to it.
    const HANDLE file = ::CreateFileW(AsWide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw CannotCreateFileError(path, ::GetLastError());
    handle_->file.reset(file);
}

TargetFile::~TargetFile() = default;

std::uint64_t TargetFile::ShareBlockSize(const SourceFile& source) {
    if (size_ != 0) return 0;
    // Judged from the volume alone, without a trial block, so a clone can still be refused later;
    // AppendRange then falls back to copying.
    handle_->cloneCluster = CloneCluster(handle_->file.get(), path_, source.Native().file.get());
    return handle_->cloneCluster;
}

std::uint64_t ShareBlockSizeIn(const std::u16string& folder, const SourceFile& source) {
    // The folder itself, opened only to ask its volume.
    const HANDLE opened = ::CreateFileW(AsWide(folder), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return 0;
    const UniqueHandle directory(opened);
    // Nothing is remembered here: a TargetFile made in the folder needs its own ShareBlockSize
    // call before it clones.
    return CloneCluster(directory.get(), folder, source.Native().file.get());
}

void TargetFile::Append(std::string_view bytes) {
    WriteAll(handle_->file.get(), bytes.data(), bytes.size(), path_);
    // Raised only once all the bytes are written; after a throw the file may be longer than size_
    // tells.
    size_ += bytes.size();
}

void TargetFile::AppendRange(const SourceFile& source, std::uint64_t offset, std::uint64_t length) {
    const HANDLE file = handle_->file.get();
    const std::uint64_t cluster = handle_->cloneCluster;
    // Both offsets must lie on a cluster boundary. With clusters of 4096, offset 8192, size_ 4096
    // and length 10000, two clusters (8192 bytes) are cloned and the remaining 1808 bytes are
    // copied below.
    if (cluster != 0 && offset % cluster == 0 && size_ % cluster == 0 && length >= cluster) {
        // The whole clusters cloned into a file made long enough first;
        // the rest, part of a cluster, copied.
        const std::uint64_t cloned = length / cluster * cluster;
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size_ + cloned);
        DuplicateExtentsData extents{};
        extents.FileHandle = source.Native().file.get();
        extents.SourceFileOffset.QuadPart = static_cast<LONGLONG>(offset);
        extents.TargetFileOffset.QuadPart = static_cast<LONGLONG>(size_);
        extents.ByteCount.QuadPart = static_cast<LONGLONG>(cloned);
        DWORD returned = 0;
        if (::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) &&
            ::DeviceIoControl(file, kDuplicateExtents, &extents, sizeof extents, nullptr, 0, &returned, nullptr)) {
            offset += cloned;
            length -= cloned;
            size_ += cloned;
        } else {
            // Copied instead, from here on.
            handle_->cloneCluster = 0;
            // Takes back the length added for the clone, so that the file ends at size_ again.
            FILE_END_OF_FILE_INFO back{};
            back.EndOfFile.QuadPart = static_cast<LONGLONG>(size_);
            ::SetFileInformationByHandle(file, FileEndOfFileInfo, &back, sizeof back);
        }
        // Neither the new length nor the clone moves the file pointer, so it is set to size_ by
        // hand, after success and failure alike; the copy below and later appends write there.
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(size_);
        if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
            throw CallFailed(ErrorKind::WriteFailed, path_, u"SetFilePointerEx");
    }
    // No larger than what is left to copy; empty when all of it was cloned, and then the loop does
    // not run.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer)));
    const HANDLE in = source.Native().file.get();
    LARGE_INTEGER position;
    // Set once before the loop: each ReadFile moves the clip's pointer on, so offset itself is not
    // advanced there.
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (length > 0 && !::SetFilePointerEx(in, position, nullptr, FILE_BEGIN))
        throw CallFailed(ErrorKind::ClipChanged, source.Path(), u"SetFilePointerEx");
    while (length > 0) {
        const auto piece = static_cast<DWORD>(std::min<std::uint64_t>(length, buffer.size()));
        DWORD read = 0;
        if (!::ReadFile(in, buffer.data(), piece, &read, nullptr) || read == 0)
            throw CallFailed(ErrorKind::ClipChanged, source.Path(), u"ReadFile");
        // Writes the count that was read, not the piece asked for, so a short read leaves no stale
        // buffer bytes in the video.
        WriteAll(file, reinterpret_cast<const char*>(buffer.data()), read, path_);
        length -= read;
        size_ += read;
    }
}

void TargetFile::Finish() {
    // The data and the index on the disk before the video gets its name.
    if (!::FlushFileBuffers(handle_->file.get())) throw CallFailed(ErrorKind::CallFailed, path_, u"FlushFileBuffers");
    // Released before closing, so that its owner does not close it a second time and a failing
    // CloseHandle can be reported.
    const HANDLE file = handle_->file.release();
    if (!::CloseHandle(file)) throw CallFailed(ErrorKind::WriteFailed, path_, u"CloseHandle");
}

} // namespace orvalen
