#include "ClipCheck.h"

#include "FileAttributes_win.h"
#include "Handles_win.h"
#include "Mp4Boxes.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {
namespace {

ClipCondition ConditionOfUnopened(const std::u16string& path, DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // The drive itself is gone, such as a card taken out after Browse.
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
        return ClipCondition::Missing;
    default:
        break;
    }
    // A folder does not open as a file: the system refuses it as access
    // denied, which here is told apart from a file the user may not read.
    if (IsFolderAttribute(::GetFileAttributesW(AsWide(path)))) return ClipCondition::Missing;
    return ClipCondition::Unreadable;
}

// Reads through the handle's own file position, which starts at 0, and
// moves it only when a read starts elsewhere. A read at an offset given in
// an OVERLAPPED would spare that move, but Wine then reports a completion
// to its server on every read, a round trip as dear as opening the file;
// moving the position is a call Wine answers in the process, and on Windows
// a cheap one.
class ClipReader {
public:
    explicit ClipReader(HANDLE file) : file_(file) {}

    bool ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset != position_) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(offset);
            if (!::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return false;
            position_ = offset;
        }
        while (!buffer.empty()) {
            DWORD got = 0;
            if (!::ReadFile(file_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) {
                return false;
            }
            buffer = buffer.subspan(got);
            position_ += got;
        }
        return true;
    }

private:
    HANDLE file_;
    std::uint64_t position_ = 0;
};

} // namespace

ClipCheckResult CheckClip(const std::u16string& path) {
    // Others may go on writing or deleting the clip: a file that ffmpeg can
    // read counts as readable.
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return {ConditionOfUnopened(path, ::GetLastError()), {}};
    const UniqueHandle file(opened);
    // The size and the folder flag in one call.
    FILE_STANDARD_INFO info;
    if (!::GetFileInformationByHandleEx(opened, FileStandardInfo, &info, sizeof info)) {
        return {ClipCondition::Unreadable, {}};
    }
    if (info.Directory) return {ClipCondition::Missing, {}};
    if (info.EndOfFile.QuadPart == 0) return {ClipCondition::Empty, {}};
    ClipReader reader(opened);
    const auto size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    ClipCheckResult result = CheckClipBoxes(size, [&reader](std::uint64_t offset, std::span<unsigned char> buffer) {
        return reader.ReadAt(offset, buffer);
    });
    result.size = size;
    return result;
}

} // namespace orvalen
