/*
 * Opens the clip once, answers for unreadable and empty files from the handle's size and type, and
 * leaves the rest to CheckClipBoxes, which reads through a callback that sleeps before each
 * request.
 */
#include "SlowDevice.h"

#include "Handles_win.h"
#include "Mp4Boxes.h"
#include "WideText_win.h"

#include <windows.h>

#include <thread>

namespace orvalen {

ClipCheckResult CheckClipOnSlowDevice(const std::u16string& path, std::chrono::microseconds perRequest) {
    std::this_thread::sleep_for(perRequest);
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with this value, not with null, so it is tested before
    // UniqueHandle takes ownership.
    if (opened == INVALID_HANDLE_VALUE) return {ClipCondition::Unreadable, {}};
    const UniqueHandle file(opened);
    FILE_STANDARD_INFO info;
    if (!::GetFileInformationByHandleEx(opened, FileStandardInfo, &info, sizeof info) || info.Directory) {
        return {ClipCondition::Unreadable, {}};
    }
    if (info.EndOfFile.QuadPart == 0) return {ClipCondition::Empty, {}};
    return CheckClipBoxes(static_cast<std::uint64_t>(info.EndOfFile.QuadPart), [&](std::uint64_t offset,
                                                                                      std::span<unsigned char> buffer) {
        std::this_thread::sleep_for(perRequest);
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        // ReadFile starts at the handle's file pointer, so the seek comes first. At the end of the
        // file ReadFile succeeds with fewer bytes, which the count turns into a failure.
        return ::SetFilePointerEx(opened, to, nullptr, FILE_BEGIN) &&
               ::ReadFile(opened, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got == buffer.size();
    });
}

} // namespace orvalen
