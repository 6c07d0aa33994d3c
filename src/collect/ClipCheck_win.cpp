#include "ClipCheck.h"

#include "FileAttributes_win.h"
#include "Handles_win.h"
#include "Mp4Boxes.h"
#include "ReadAt_win.h"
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
    ReadAtPosition reader(opened);
    const auto size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    ClipCheckResult result = CheckClipBoxes(size, [&reader](std::uint64_t offset, std::span<unsigned char> buffer) {
        return reader.ReadAt(offset, buffer);
    });
    result.size = size;
    return result;
}

} // namespace orvalen
